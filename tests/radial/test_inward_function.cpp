// T^k of a density whose integrand s^-(k+1) rho has an s^-1 term at the origin: the series start
// takes the logarithm instead of dividing by a zero exponent.
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {
namespace {

// E1(x) = -gamma_E - ln x - sum_n (-x)^n / (n n!), for x <= 2.
double exp_integral_e1(double x) {
    double s = 0.0, t = 1.0;
    for (int n = 1; n <= 60; ++n) {
        t *= -x / n;
        s += t / n;
    }
    return -0.5772156649015329 - std::log(x) - s;
}

using InwardFunction = OrbitalTest;

// rho = r e^(-r), k = 1: T(r) = r^2 int_r^inf e^(-s)/s ds = r^2 E1(r).
TEST_F(InwardFunction, LogarithmicOriginTerm) {
    point_grid(1.0);
    const int npts = grid_param.npts;
    FArray<double, 1> rho(npts), rser(nser), t(npts), tser(nser);
    for (int n = 1; n <= npts; ++n) rho(n) = Mod_RadMesh.r(n) * std::exp(-Mod_RadMesh.r(n));
    double c = 1.0;
    for (int m = 1; m <= nser; ++m) {
        rser(m) = c;
        c *= -1.0 / m;
    }
    TKFUN2(t.data(), tser.data(), rho.data(), rser.data(), Mod_RadMesh.r.data(),
           Mod_RadMesh.drt.data(), 1.0, 1, grid_param.hmesh, 1, nser, npts, grid_param.maxuse);
    for (int n : {1, 2, 30, 60, 100}) {
        const double r = Mod_RadMesh.r(n);
        const double want = r * r * exp_integral_e1(r);
        EXPECT_NEAR(t(n), want, 1e-6 * want) << n;  // four-point interval rule
    }
}

}  // namespace
}  // namespace krv::test
