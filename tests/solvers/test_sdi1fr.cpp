// The continuum Dirac solver: the Coulomb normalisation of a wave of Z = 1 near the
// non-relativistic limit, C0(eta) sqrt(k) = sqrt(2 pi Z / (1 - exp(-2 pi Z / k))), k = sqrt(2E).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/solvers/solver_fixture.h"

namespace krv {
namespace {

using test::rel;

class Sdi1fr : public test::SolverTest {
protected:
    // Z = 1, light speed 1000 c (alpha / 1000), free_tail = -alpha Z / r.
    void SetUp() override {
        SolverTest::SetUp();
        const double alpha = test::kAlpha / 1000.0;
        point_coulomb(1.0, 1.0, 0.05, alpha);
        free_tail = {};
        free_tail.c[1] = -alpha;
    }
    static double gam(int kappa) { return test::dirac_gamma(1.0, kappa, solver_state.alpha); }
    static double coulomb_norm(double e) {
        const double k = std::sqrt(2.0 * e);
        return std::sqrt(2.0 * M_PI / (1.0 - std::exp(-2.0 * M_PI / k)));
    }
};

TEST_F(Sdi1fr, CoulombNormalisation) {
    const int np = grid_param.npts;
    double f0 = 0.0;
    SDI1FR(-1, 0.01, gam(-1), np, 0.0, 0.0, true, false, f0, false);
    EXPECT_EQ(f0, 1.0);
    const std::vector<double> p_raw(Mod_RadMesh.p.data(), Mod_RadMesh.p.data() + np);
    Mod_TracErr.nerr = 3;
    double factor = 0.0;
    SDI1FR(-1, 0.01, gam(-1), np, 0.0, 0.0, true, true, factor, false);
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(factor, 2.5066282746), 5e-6) << factor;
    EXPECT_LT(rel(factor, coulomb_norm(0.01)), 5e-6);
    for (int i : {1, 100, 1000, np}) EXPECT_DOUBLE_EQ(Mod_RadMesh.p(i), factor * p_raw[i - 1]);

    // With the caller's (zero) sources the solution is left unscaled.
    Mod_RadMesh.ep.fill(0.0);
    Mod_RadMesh.eq.fill(0.0);
    origin_series.ser_ep.fill(0.0);
    origin_series.ser_eq.fill(0.0);
    double f2 = 0.0;
    SDI1FR(-1, 0.01, gam(-1), np, 1.0, 0.0, false, true, f2, false);
    EXPECT_EQ(f2, factor);
    for (int i : {1, 100, 1000, np}) EXPECT_EQ(Mod_RadMesh.p(i), p_raw[i - 1]);
}

// Without normalisation nothing beyond np is touched.
TEST_F(Sdi1fr, NoNormalisationStopsAtNp) {
    for (FArray<double, 1>* a : {&Mod_RadMesh.p, &Mod_RadMesh.q, &Mod_RadMesh.hp, &Mod_RadMesh.sp})
        a->fill(7.0);
    double factor = 0.0;
    SDI1FR(-1, 0.5, gam(-1), 1001, 0.0, 0.0, true, false, factor, false);
    EXPECT_EQ(factor, 1.0);
    for (int i = 1002; i <= grid_param.npts; ++i) {
        ASSERT_EQ(Mod_RadMesh.p(i), 7.0);
        ASSERT_EQ(Mod_RadMesh.q(i), 7.0);
    }
    EXPECT_EQ(Mod_RadMesh.hp(5), 7.0);
    EXPECT_EQ(Mod_RadMesh.sp(5), 7.0);
    EXPECT_NE(Mod_RadMesh.p(1001), 7.0);
}

TEST_F(Sdi1fr, ExtendedNucleusStart) {
    default_nucleus(10);
    const double alpha = solver_state.alpha;
    double factor = 0.0;
    for (int kappa : {-1, 1}) {
        SDI1FR(kappa, 1.0, 1.0, grid_param.npts, 0.0, 0.0, true, false, factor, false);
        const double r = kappa < 0 ? alpha * 10.0 / (kappa - 1.0) : (kappa + 1.0) / (alpha * 10.0);
        EXPECT_EQ(solver_state.p0, kappa < 0 ? 1.0 : 0.0);
        EXPECT_EQ(solver_state.q0, kappa < 0 ? 0.0 : r);
    }
}

// The debug lines at level 3.
TEST_F(Sdi1fr, DebugLines) {
    Mod_TracErr.nout = 1;
    Mod_TracErr.labout[1] = "sdi1fr              ";
    Mod_TracErr.levout[1] = 3;
    double factor = 0.0;
    SDI1FR(-1, 0.01, gam(-1), grid_param.npts, 0.0, 0.0, true, true, factor, true);
    EXPECT_EQ(Mod_TracErr.nsub, 0);
    EXPECT_TRUE(listed(" Mesh was   5.00000000E-02     its value in asymptotic region is set to   5.00000000E-02"));
    EXPECT_TRUE(listed(" Values of 2 successive extrema (pmax 2 & 1) & accuracy="));
    EXPECT_TRUE(listed(" Correction to free-wave norm is "));
}

// At E = 1 hartree a window step (one grid step, about 0.5 bohr) is 0.7 rad of the wave: the
// predictor-corrector is unstable there (the wave grows by about 1e6 per window), successive
// extrema differ by 2-4 %, and the amplitude overflows before the 50th window.  The run ends
// with the report, not with a NaN factor.
TEST_F(Sdi1fr, HighEnergyDoesNotConverge) {
    double factor = 0.0;
    const int status = stop_status([&] {
        SDI1FR(-1, 1.0, gam(-1), grid_param.npts, 0.0, 0.0, true, true, factor, false);
    });
    EXPECT_EQ(status, kExitFatal);
    EXPECT_TRUE(listed("Accuracy not reached for free wave normalization"));
}

}  // namespace
}  // namespace krv
