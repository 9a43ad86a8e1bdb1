// YZKRDF's choice between the integration kernels and the recurrences, with a density given by
// the caller (leading power k + 2).
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "Prg_MathTRX/hartree_yz.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {
namespace {

class KernelSwitch : public OrbitalTest {
protected:
    static constexpr int kPoints = 1601;
    // rho = r^(k+2) e^(-r) with its series in sq / ser_sq.
    static void caller_density(int k) {
        for (int n = 1; n <= grid_param.npts; ++n) {
            const double r = Mod_RadMesh.r(n);
            Mod_RadMesh.sq(n) = n <= kPoints ? std::pow(r, k + 2) * std::exp(-r) : 0.0;
        }
        double c = 1.0;
        for (int m = 1; m <= nser; ++m) {
            origin_series.ser_sq(m) = c;
            c *= -1.0 / m;
        }
    }
    // The kernel applied by hand to the same density: Y^k (mode >= 0) or Z^k.
    static FArray<double, 1> by_hand(int k, int mode, bool recurrence) {
        caller_density(k);
        FArray<double, 1> f(grid_param.npts), fs(nser);
        FArray<double, 1>& rho = Mod_RadMesh.sq;
        const double* r = Mod_RadMesh.r.data();
        const double* drt = Mod_RadMesh.drt.data();
        const double h = grid_param.hmesh;
        const int nz = grid_param.maxuse;
        const double* rs = origin_series.ser_sq.data();
        if (mode >= 0) {
            if (recurrence)
                YKFUN2(f.data(), fs.data(), rho.data(), rs, r, drt, k + 2, k + 2, h, k, nser, kPoints, nz);
            else
                YKFUN1(f.data(), fs.data(), rho.data(), rs, r, drt, k + 2, k + 2, h, k, nser, kPoints, nz);
        } else {
            if (recurrence)
                ZKFUN2(f.data(), fs.data(), rho.data(), rs, r, drt, k + 2, h, k, nser, kPoints, nz);
            else
                ZKFUN1(f.data(), fs.data(), rho.data(), rs, r, drt, k + 2, h, k, nser, kPoints, nz);
        }
        return f;
    }
    static void expect_kernel(int k, int mode, bool recurrence) {
        const FArray<double, 1> chosen = by_hand(k, mode, recurrence);
        const FArray<double, 1> other = by_hand(k, mode, !recurrence);
        caller_density(k);
        YZKRDF(0, kPoints, k, mode);
        EXPECT_EQ(origin_series.gam_sq, k + 2.0);
        EXPECT_EQ(origin_series.np_sq, kPoints);
        bool differs = false;
        for (int n = 1; n <= kPoints; ++n) {
            ASSERT_EQ(Mod_RadMesh.sp(n), chosen(n)) << "k " << k << " mode " << mode << " point " << n;
            differs = differs || other(n) != chosen(n);
        }
        EXPECT_TRUE(differs) << "the two kernels must be told apart";
    }
};

// r(1)^31 = 1e-124 < 1e-100: recurrences.
TEST_F(KernelSwitch, LargeMultipoleNearTheOriginTakesTheRecurrences) {
    point_grid(1.0, 1.0e-4);
    expect_kernel(30, 0, true);
    expect_kernel(30, -1, true);
    expect_kernel(2, 0, false);  // r(1)^3 = 1e-12
}

// k <= 1 never forms r(1)^(k+1): the integration kernels even for r(1) = 1e-60.
TEST_F(KernelSwitch, LowMultipolesAlwaysTakeTheIntegrationKernels) {
    point_grid(1.0, 1.0e-60);
    for (int k : {0, 1}) {
        expect_kernel(k, 0, false);
        expect_kernel(k, -1, false);
    }
}

}  // namespace
}  // namespace krv::test
