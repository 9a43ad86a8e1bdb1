// Klein-Gordon bound states of a pion and a kaon around a point nucleus against the closed
// form E = m c^2 / sqrt(1 + (Z alpha / (n - l - 1/2 + sqrt((l + 1/2)^2 - (Z alpha)^2)))^2) - m c^2.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/solvers/solver_fixture.h"

namespace krv {
namespace {

using test::kAlpha;
using test::kg_energy;
using test::rel;

class KleinGordon : public test::SolverTest {
protected:
    // Point nucleus z for a spin-0 particle of mass m (the grid r(1) = 0.01/(Z m)), with the
    // nuclear potential the energy denominator reads.
    static void exotic(double z, double m, double h = 0.05) {
        point_coulomb(z, m, h);
        for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.vnuc(i) = -z / Mod_RadMesh.r(i);
        nucleus_param.ser_vnuc.fill(0.0);
        nucleus_param.ser_vnuc(1) = -z;
    }
    static double gamma_kg(double z, int kappa) {
        return 0.5 + std::sqrt((kappa + 0.5) * (kappa + 0.5) - (kAlpha * z) * (kAlpha * z));
    }
    // SKG3BH for (n, kappa) from -Z^2 m / (2 n^2), p0 = 1.
    static double solve(double z, double m, int n, int kappa, int& np) {
        double en = -z * z * m / (2.0 * n * n);
        solver_state.p0 = 1.0;
        SKG3BH(n, kappa, -99, en, gamma_kg(z, kappa), np);
        return en;
    }
};

// The closed-form values and the pinned accuracy of the inner scheme (measured 3.3e-8 above
// the closed form for all three states at h = 0.05).
TEST_F(KleinGordon, PionStates) {
    struct Case {
        double z;
        int n, kappa;
        double want;
    };
    for (const Case& c : {Case{1, 1, -1, -136.5750738210542}, Case{1, 2, 1, -34.14176074011167},
                          Case{6, 1, -1, -4928.204192620319}}) {
        SCOPED_TRACE(testing::Message() << "Z " << c.z << " n " << c.n);
        const int l = c.kappa < 0 ? -c.kappa - 1 : c.kappa;
        EXPECT_LT(rel(kg_energy(c.z, c.n, l, test::kPion), c.want), 1e-13);
        exotic(c.z, test::kPion);
        int np = 0;
        const double en = solve(c.z, test::kPion, c.n, c.kappa, np);
        ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
        EXPECT_LT(rel(en, c.want), 1e-7) << en;
        EXPECT_GT(en, c.want);
        EXPECT_EQ(np % 2, 1);
        EXPECT_LE(np, solver_state.mtp + 499);
        const double g = gamma_kg(c.z, c.kappa);
        EXPECT_NEAR(SDIIN2(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q,
                           g, np, 0, solver_state.mtp),
                    1.0, 1e-10);
        for (int i = 1; i <= grid_param.npts; ++i) ASSERT_EQ(Mod_RadMesh.q(i), 0.0);
        for (int k = 1; k <= 10; ++k) ASSERT_EQ(origin_series.ser_q(k), 0.0);
        EXPECT_TRUE(listed("skg3bh:vare = "));
    }
}

// The end-point threshold belongs to each call's particle: a pion after a kaon ends where a
// pion after a reset does, with the same energy to the bit.
TEST_F(KleinGordon, PionAfterKaon) {
    exotic(1.0, test::kKaon);
    int npk = 0;
    const double ek = solve(1.0, test::kKaon, 1, -1, npk);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(ek, -483.0829387678413), 1e-7) << ek;
    exotic(1.0, test::kPion);
    int np1 = 0;
    const double e1 = solve(1.0, test::kPion, 1, -1, np1);
    EXPECT_EQ(np1, 167);
    reset_modules();
    KRVZOQ_ALOCW(grid_param.npts, false);
    exotic(1.0, test::kPion);
    int np2 = 0;
    const double e2 = solve(1.0, test::kPion, 1, -1, np2);
    EXPECT_EQ(np1, np2);
    EXPECT_EQ(e1, e2);
}

TEST_F(KleinGordon, ScfFormFromOnePercentOff) {
    exotic(1.0, test::kPion);
    int np = 0;
    const double ebh = solve(1.0, test::kPion, 1, -1, np);
    const int mtp_bh = solver_state.mtp;
    for (double tol : {1e-12, 1e-6}) {
        SCOPED_TRACE(tol);
        solver_state.tol_e = tol;
        double en = 1.01 * ebh, p0 = 1.0, q0 = 0.0, anorm = 0.0;
        int npi = np, mtp = mtp_bh;
        SKG3BI(en, gamma_kg(1.0, -1), p0, q0, 1, -1, npi, anorm, mtp);
        ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
        EXPECT_LT(rel(en, ebh), tol == 1e-12 ? 1e-10 : 1e-8) << en;
        EXPECT_DOUBLE_EQ(q0, gamma_kg(1.0, -1) * p0);
        EXPECT_GT(anorm, 0.0);
    }
}

TEST_F(KleinGordon, OnlyExoticParticles) {
    exotic(1.0, test::kPion);
    int np = 0;
    double en = -100.0;
    solver_state.p0 = 1.0;
    KRV_EXPECT_FATAL(SKG3BH(1, -1, 0, en, gamma_kg(1.0, -1), np));
    EXPECT_TRUE(listed(" Spin 0 particles should always be exotic!"));
}

// On a fine grid the inner solution would reach further than the 500-entry tables: it ends at
// mtp + 499 and the points beyond are zero.
TEST_F(KleinGordon, InnerSolutionSpansAtMost500Points) {
    exotic(1.0, test::kPion, 0.005);
    int np = 0;
    const double en = solve(1.0, test::kPion, 1, -1, np);
    ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
    EXPECT_LE(np, solver_state.mtp + 499);
    EXPECT_GE(np, solver_state.mtp + 498);
    for (int i = np + 1; i <= grid_param.npts; ++i) ASSERT_EQ(Mod_RadMesh.p(i), 0.0);
    EXPECT_LT(rel(en, -136.5750738210542), 1e-7) << en;
}

// With one node required the outward start amplitude is negated.
TEST_F(KleinGordon, TwoSStartsNegative) {
    exotic(1.0, test::kPion);
    int np = 0;
    const double en = solve(1.0, test::kPion, 2, -1, np);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(en, kg_energy(1.0, 2, 0, test::kPion)), 1e-7);
    EXPECT_LT(origin_series.ser_p(1), 0.0);
}

}  // namespace
}  // namespace krv
