/*
 * Tabulates the radial grid by inverting t(r) with Newton's method, one point at a time. Each
 * solution starts from the previous point's r and drt, so points are built in ascending order from
 * a positive r[0].
 */
#include "Prg_KWRVZOQ/radial/mesh_build.h"

#include <cmath>

#include "Prg_GenUtils/trace.h"

namespace krv {

void MESH_BUILD(double *r, double *drt, int n, double h, double b, double eps) {
    const double r1 = r[0];
    drt[0] = r1 / (b * r1 + 1.0);
    const double t1 = b * r1;
    for (int i = 2; i <= n; ++i) {
        const double ti = t1 + (i - 1) * h;
        double x = r[i - 2];
        double d = drt[i - 2];
        bool converged = false;
        for (int it = 0; it < mesh_newton_max; ++it) {
            // The slope of b x + ln(x / r1) is b + 1/x = 1/d, so the Newton step is residual times
            // d.
            const double delta = d * (ti - b * x - std::log(x / r1));
            x += delta;
            d = x / (b * x + 1.0);
            if (std::fabs(delta / x) < eps) {
                converged = true;
                break;
            }
        }
        if (!converged) {
            NameGuard guard("mesh_build");
            WR_ERD(true, true, "tmesh", eps, "Accuracy problem in building tabulation grid");
        }
        r[i - 1] = x;
        drt[i - 1] = d;
    }
}

} // namespace krv
