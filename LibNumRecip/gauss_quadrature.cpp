// Gauss-Legendre and Gauss-Laguerre rules by Newton iteration on the orthogonal polynomials.
#include <cmath>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/array_view.h"
#include "Prg_MathTRX/bessel_gamma.h"

namespace krv {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kLegendreTol = 1e-14;
constexpr int kLegendreMaxNewton = 100;  // quadratic convergence needs far fewer
constexpr double kLaguerreTol = 1e-12;
constexpr int kLaguerreMaxNewton = 10;

// P_n(z) in pn and its derivative in dpn, from P_n and P_{n-1} by the three-term recurrence
// j P_j = (2j - 1) z P_{j-1} - (j - 1) P_{j-2}.
void legendre_at(int n, double z, double& pn, double& dpn) {
    double p_cur = 1.0, p_prev = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double p_next = ((2.0 * j - 1.0) * z * p_cur - (j - 1.0) * p_prev) / j;
        p_prev = p_cur;
        p_cur = p_next;
    }
    pn = p_cur;
    dpn = n * (z * p_cur - p_prev) / (z * z - 1.0);
}

// L_n^alf(z) in ln, L_{n-1}^alf(z) in lnm1 and the derivative of L_n in dln, by the recurrence
// j L_j = (2j - 1 + alf - z) L_{j-1} - (j - 1 + alf) L_{j-2}.
void laguerre_at(int n, double alf, double z, double& ln, double& lnm1, double& dln) {
    double l_cur = 1.0, l_prev = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double l_next = ((2.0 * j - 1.0 + alf - z) * l_cur - (j - 1.0 + alf) * l_prev) / j;
        l_prev = l_cur;
        l_cur = l_next;
    }
    ln = l_cur;
    lnm1 = l_prev;
    dln = (n * l_cur - (n + alf) * l_prev) / z;  // z L_n' = n L_n - (n + alf) L_{n-1}
}
}  // namespace

void GAULEG(double x1, double x2, double* xp, double* wp, int n) {
    if (n < 1) return;
    Vec1<double> x(xp, n), w(wp, n);
    const double xm = 0.5 * (x1 + x2);
    const double xl = 0.5 * (x2 - x1);
    const int m = (n + 1) / 2;  // roots in (0, 1]; the others by symmetry
    for (int i = 1; i <= m; ++i) {
        double z = std::cos(kPi * (i - 0.25) / (n + 0.5));
        double pn = 0.0, dpn = 0.0;
        bool converged = false;
        for (int it = 0; it < kLegendreMaxNewton; ++it) {
            legendre_at(n, z, pn, dpn);
            const double step = pn / dpn;
            z -= step;
            if (std::fabs(step) <= kLegendreTol) {
                converged = true;
                break;
            }
        }
        if (!converged) {
            NameGuard guard("gauleg");
            WR_ERI(true, true, "n", n, "Too many iterations to find Gauss-Legendre abscissae");
            return;
        }
        legendre_at(n, z, pn, dpn);  // the weight uses the derivative at the converged root
        x(i) = xm - xl * z;
        x(n + 1 - i) = xm + xl * z;
        w(i) = 2.0 * xl / ((1.0 - z * z) * dpn * dpn);
        w(n + 1 - i) = w(i);
    }
}

void GAULAG(double* xp, double* wp, int n, double alf) {
    if (n < 1) return;
    Vec1<double> x(xp, n), w(wp, n);
    double z = 0.0;
    for (int i = 1; i <= n; ++i) {
        // Starting guesses: near the origin for the first two roots, extrapolated from the two
        // previous roots for the others.
        if (i == 1) {
            z = (1.0 + alf) * (3.0 + 0.92 * alf) / (1.0 + 2.4 * n + 1.8 * alf);
        } else if (i == 2) {
            z += (15.0 + 6.25 * alf) / (1.0 + 0.9 * alf + 2.5 * n);
        } else {
            const double a = i - 2;
            z += ((1.0 + 2.55 * a) / (1.9 * a) + 1.26 * a * alf / (1.0 + 3.5 * a)) * (z - x(i - 2)) /
                 (1.0 + 0.3 * alf);
        }
        double ln = 0.0, dln = 0.0, lnm1 = 0.0;
        bool converged = false;
        for (int it = 1; it <= kLaguerreMaxNewton; ++it) {
            laguerre_at(n, alf, z, ln, lnm1, dln);
            const double z_old = z;
            z = z_old - ln / dln;
            if (std::fabs(z - z_old) <= kLaguerreTol) {
                converged = true;
                break;
            }
        }
        if (!converged) {
            NameGuard guard("gaulag");
            WR_ERM(true, true, "Too many iterations to find Gauss-Laguerre Weights");
            return;
        }
        // The weight from the polynomials at the converged root.
        laguerre_at(n, alf, z, ln, lnm1, dln);
        x(i) = z;
        w(i) = -std::exp(GAMMLN(alf + n) - GAMMLN(double(n))) / (dln * n * lnm1);
    }
}

}  // namespace krv
