// Chebyshev series by Clenshaw's recurrence, and Temme's auxiliary Gamma functions.
#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/array_view.h"

namespace krv {

double CHEBEV(double a, double b, const double* cp, int m, double x) {
    if ((x - a) * (x - b) > 0.0) {
        NameGuard guard("chebev");
        WR_ERD(true, true, "x", x, " x not in range");
        return 0.0;
    }
    Vec1<const double> c(cp, m);
    const double y = (2.0 * x - a - b) / (b - a);
    const double y2 = 2.0 * y;
    // b_k = c(k) + 2y b_{k+1} - b_{k+2}, downward to k = 2; the sum is y b_2 - b_3 + c(1)/2.
    double d = 0.0, dd = 0.0;
    for (int j = m; j >= 2; --j) {
        const double sv = d;
        d = y2 * d - dd + c(j);
        dd = sv;
    }
    return y * d - dd + 0.5 * c(1);
}

void BESCHB(double x, double& gam1, double& gam2, double& gampl, double& gammi) {
    // Chebyshev coefficients in 8x^2 - 1 of gam1 = (1/Gamma(1-x) - 1/Gamma(1+x)) / (2x) and
    // gam2 = (1/Gamma(1-x) + 1/Gamma(1+x)) / 2.
    static constexpr double c1[7] = {-1.142022680371168, 0.0065165112670737, 0.0003087090173086,
                                     -3.4706269649e-06,  6.9437664e-09,      3.67795e-11,
                                     -1.356e-13};
    static constexpr double c2[8] = {1.843740587300905, -0.0768528408447867, 0.0012719271366546,
                                     -4.9717367042e-06, -3.31261198e-08,     2.423096e-10,
                                     -1.702e-13,        -1.49e-15};
    const double xx = 8.0 * x * x - 1.0;
    gam1 = CHEBEV(-1.0, 1.0, c1, 7, xx);
    gam2 = CHEBEV(-1.0, 1.0, c2, 8, xx);
    gampl = gam2 - x * gam1;
    gammi = gam2 + x * gam1;
}

}  // namespace krv
