// Polynomial interpolation by Neville's algorithm and the coefficients of the interpolating
// polynomial.
#include <cmath>
#include <vector>

#include "LibNumRecip/numrecip.h"
#include "LibNumRecip/work_alloc.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/array_view.h"

namespace krv {

void POLINT(const double* xap, const double* yap, int n, double x, double& y, double& dy) {
    y = 0.0;
    dy = 0.0;
    if (n < 1) return;
    Vec1<const double> xa(xap, n), ya(yap, n);
    std::vector<double> cw, dw;
    alloc_work(cw, n, "polint", "c & d");
    alloc_work(dw, n, "polint", "c & d");
    Vec1<double> c(cw.data(), n), d(dw.data(), n);

    // Start from the tabulated point nearest to x (the first of equal distances).
    int ns = 1;
    double dist = std::fabs(x - xa(1));
    for (int i = 1; i <= n; ++i) {
        const double di = std::fabs(x - xa(i));
        if (di < dist) {
            ns = i;
            dist = di;
        }
        c(i) = ya(i);
        d(i) = ya(i);
    }
    y = ya(ns);
    --ns;
    // Column m of the tableau: c(i), d(i) are the corrections that raise the degree of the
    // polynomial through points i..i+m-1 by adding a point on the left or on the right.
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const double ho = xa(i) - x;
            const double hp = xa(i + m) - x;
            const double diff = c(i + 1) - d(i);
            const double den = ho - hp;
            if (den == 0.0) {
                cw.clear();
                dw.clear();
                NameGuard guard("polint");
                WR_ERM(true, true, " Failure of algorithm");
                return;
            }
            const double r = diff / den;
            d(i) = hp * r;
            c(i) = ho * r;
        }
        // Follow the path through the tableau that stays closest to the middle.
        if (2 * ns < n - m) {
            dy = c(ns + 1);
        } else {
            dy = d(ns);
            --ns;
        }
        y += dy;
    }
}

void POLCOF(const double* xa, const double* ya, int n, double* cofp) {
    if (n < 1) return;
    std::vector<double> xw, yw;
    alloc_work(xw, n, "polcof", "x & y");
    alloc_work(yw, n, "polcof", "x & y");
    for (int i = 0; i < n; ++i) {
        xw[i] = xa[i];
        yw[i] = ya[i];
    }
    Vec1<double> x(xw.data(), n), y(yw.data(), n), cof(cofp, n);
    for (int j = 1; j <= n; ++j) {
        const int np = n + 1 - j;  // points left
        double dy;
        // The constant term of the remaining polynomial is its value at 0.
        POLINT(xw.data(), yw.data(), np, 0.0, cof(j), dy);
        // Deflate: (p(x) - p(0)) / x through the points with x != 0, and drop the point
        // nearest to the origin.
        double xmin = 1e38;
        int k = 0;
        for (int i = 1; i <= np; ++i) {
            if (std::fabs(x(i)) < xmin) {
                xmin = std::fabs(x(i));
                k = i;
            }
            if (x(i) != 0.0) y(i) = (y(i) - cof(j)) / x(i);
        }
        for (int i = k + 1; i <= np; ++i) {
            y(i - 1) = y(i);
            x(i - 1) = x(i);
        }
    }
}

}  // namespace krv
