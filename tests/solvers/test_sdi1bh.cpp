// The homogeneous bound Dirac solver against the closed-form hydrogen-like energies and
// orbitals, for a point and an extended nucleus and a heavier particle.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/solvers/solver_fixture.h"

namespace krv {
namespace {

using test::dirac_energy;
using test::dirac_gamma;
using test::kAlpha;
using test::rel;

class Sdi1bh : public test::SolverTest {
protected:
    // Solves state (n, kappa) of the current potential from -Z^2 m / (2 n^2).
    double solve(int n, int kappa, double z, int& np, double m = 1.0, int idiff = 0) {
        double en = -z * z * m / (2.0 * n * n);
        SDI1BH(n, kappa, idiff, en, dirac_gamma(z, kappa), np);
        return en;
    }
};

struct State {
    int n, kappa;
    bool nodeless;  // neither P nor Q has a node
    double e_z1, e_z92;
};

// Closed-form energies (hartree) of H and U91+.
constexpr State kStates[] = {
    {1, -1, true, -0.5000066565965501, -4861.197904047564},
    {2, -1, false, -0.1250020801891913, -1257.395852025754},
    {2, 1, false, -0.1250020801891913, -1257.395852025754},
    {2, -2, true, -0.1250004160289763, -1089.611416213108},
    {3, -3, true, -0.05555563773381488, -476.2615942920626},
};

TEST_F(Sdi1bh, HydrogenLikeEnergiesAndOrbitals) {
    for (double z : {1.0, 92.0}) {
        point_coulomb(z);
        for (const State& st : kStates) {
            SCOPED_TRACE(testing::Message() << "Z " << z << " n " << st.n << " kappa " << st.kappa);
            const double want = z == 1.0 ? st.e_z1 : st.e_z92;
            EXPECT_LT(rel(dirac_energy(z, st.n, st.kappa), want), 1e-13);  // the table itself
            int np = 0;
            const double en = solve(st.n, st.kappa, z, np);
            ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
            EXPECT_LT(rel(en, want), st.nodeless ? 1e-10 : 3e-8) << en;
            const double gam = dirac_gamma(z, st.kappa);
            EXPECT_NEAR(norm(gam, np), 1.0, 1e-10);
            EXPECT_GT(Mod_RadMesh.p(1), 0.0);
            EXPECT_GT(origin_series.ser_p(1), 0.0);
            const double ratio = kAlpha * z / (st.kappa - gam);
            EXPECT_LT(rel(origin_series.ser_q(1) / origin_series.ser_p(1), ratio), 1e-12);
            for (int i = np + 1; i <= grid_param.npts; ++i)
                ASSERT_EQ(Mod_RadMesh.p(i), 0.0) << i;
            if (st.nodeless) {
                const double q2 = q_squared(gam, np);
                EXPECT_LT(rel(en, -2.0 * q2 / (kAlpha * kAlpha)), 1e-10);
                if (z == 92.0 && st.n == 1) {
                    EXPECT_NEAR(q2, 0.129432686442, 1e-11);
                }
            }
        }
    }
}

// The step error of a state with a node is the kernels' sixth-order one: halving h reduces it
// by more than 30.
TEST_F(Sdi1bh, HydrogenTwoSStepError) {
    double err[2];
    for (int k = 0; k < 2; ++k) {
        point_coulomb(1.0, 1.0, k == 0 ? 0.05 : 0.025);
        int np = 0;
        err[k] = rel(solve(2, -1, 1.0, np), kStates[1].e_z1);
        ASSERT_EQ(Mod_TracErr.nerr, 0);
    }
    EXPECT_GT(err[0], 30.0 * err[1]) << err[0] << " " << err[1];
}

TEST_F(Sdi1bh, MuonScalesWithItsMass) {
    point_coulomb(1.0, test::kMuon);
    int np = 0;
    const double en = solve(1, -1, 1.0, np, test::kMuon, -99);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(en, -103.38551827304), 1e-10) << en;
    EXPECT_LT(rel(en, test::kMuon * kStates[0].e_z1), 1e-10);
}

// U91+ 1s in the default Fermi nucleus, gamma = 1 as the starting orbitals take it for an
// extended nucleus.  Reference: an independent high-precision solution of the same model.
TEST_F(Sdi1bh, ExtendedNucleusUranium) {
    double en[2];
    for (int k = 0; k < 2; ++k) {
        default_nucleus(92, k == 0 ? 0.05 : 0.025);
        ASSERT_GE(origin_series.ser_v(1), 0.0);
        en[k] = -92.0 * 92.0 / 2.0;
        int np = 0;
        SDI1BH(1, -1, 0, en[k], 1.0, np);
        ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
        EXPECT_EQ(origin_series.ser_q(1), 0.0);
        EXPECT_GT(origin_series.ser_p(1), 0.0);
        EXPECT_NEAR(norm(1.0, np), 1.0, 1e-10);
    }
    // Measured: 1.1e-11 relative at h = 0.05; h = 0.025 moves the energy by 2.4e-10 relative.
    EXPECT_LT(rel(en[0], -4853.891610675), 5e-11) << en[0];
    EXPECT_LT(rel(en[1], en[0]), 5e-10) << en[1];
    EXPECT_GT(rel(en[1], en[0]), 1e-10) << en[1];
}

TEST_F(Sdi1bh, StartsFromAZeroErrorCount) {
    point_coulomb(1.0);
    Mod_TracErr.nerr = 3;
    int np = 0;
    const double en = solve(1, -1, 1.0, np);
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(en, kStates[0].e_z1), 1e-10);
}

TEST_F(Sdi1bh, RepulsivePotentialIsReported) {
    point_coulomb(1.0);
    for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.v(i) = kAlpha / Mod_RadMesh.r(i);
    origin_series.ser_v(1) = kAlpha;
    int np = 0;
    solve(1, -1, 1.0, np);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_TRUE(listed("The effective potential is everywhere positive"));
}

// With two energy steps allowed the call restarts once (count cleared, restart energy) and
// then gives up with a counted report.
TEST_F(Sdi1bh, TooManyEnergySteps) {
    point_coulomb(1.0);
    solver_state.max_eadj = 2;
    int np = 0;
    double en = -0.3;
    SDI1BH(1, -1, 0, en, dirac_gamma(1.0, -1), np);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_TRUE(listed("Too many steps for adjusting the energy"));
    EXPECT_EQ(solver_state.isecant, -1);
}

}  // namespace
}  // namespace krv
