// Schmidt orthogonalisation and the direct potentials, against hydrogenic closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/scf/ortrdf.h"
#include "Prg_KWRVZOQ/scf/podkrv.h"
#include "tests/scf/scf_fixture.h"

namespace krv {
namespace {

class Ortrdf : public test::ScfTest {
  protected:
    // Hydrogen 1s, 2s (kappa -1) and 2p (kappa -2).
    void SetUp() override {
        ScfTest::SetUp();
        point_grid(1.0, 0.01);
        orbitals(3);
        orbital(1, "1s", 1, -1, hydrogenic_1s(1.0), 1.0);
        orbital(2, "2s", 2, -1, hydrogenic_2s(1.0), 1.0);
        orbital(3, "2p", 2, -2, hydrogenic_2p(1.0), 1.0);
    }
    // Orbital i := (a i + b j), grid values and series.
    static void mix(int i, double a, int j, double b) {
        wfpq_rec& w = Mod_OrbStore.wfpq(i);
        const wfpq_rec& u = Mod_OrbStore.wfpq(j);
        for (int n = 1; n <= grid_param.npts; ++n) w.p(n) = a * w.p(n) + b * u.p(n);
        for (int m = 1; m <= nser; ++m) w.ap(m) = a * w.ap(m) + b * u.ap(m);
        w.np = std::max(w.np, u.np);
    }
    static double max_diff(int i, const test::Analytic& f, double scale) {
        double d = 0.0;
        const wfpq_rec& w = Mod_OrbStore.wfpq(i);
        for (int n = 1; n <= w.np; ++n)
            d = std::max(d, std::abs(w.p(n) - scale * f.value(Mod_RadMesh.r(n))));
        return d;
    }
};

TEST_F(Ortrdf, ContaminatedTwoSComesBackHydrogenic) {
    const double norm = std::sqrt(1.01);
    mix(2, 1.0 / norm, 1, 0.1 / norm);
    ORTRDF(0, true);
    EXPECT_LT(max_diff(2, hydrogenic_2s(1.0), 1.0), 1e-10);
    EXPECT_LT(std::abs(Mod_OrbStore.wfpq(2).ap(1) - hydrogenic_2s(1.0).poly[0]), 1e-10);
    EXPECT_LT(std::abs(DSORDF(1, 2, 0, 1, 0.0)), 1e-12);
}

TEST_F(Ortrdf, WithoutRenormalisationTheAmplitudeStays) {
    const double norm = std::sqrt(1.01);
    mix(2, 1.0 / norm, 1, 0.1 / norm);
    ORTRDF(0, false);
    EXPECT_LT(max_diff(2, hydrogenic_2s(1.0), 1.0 / norm), 1e-10);
}

TEST_F(Ortrdf, LowestOfASymmetryIsNotTouchedInTheAllOrbitalsMode) {
    mix(1, 1.1, 2, 0.0);  // 1s scaled: not normalised, and still not renormalised afterwards
    ORTRDF(0, true);
    EXPECT_LT(max_diff(1, hydrogenic_1s(1.0), 1.1), 1e-14);
    EXPECT_LT(max_diff(3, hydrogenic_2p(1.0), 1.0), 1e-14);
}

TEST_F(Ortrdf, SingleOrbitalIsOrthogonalisedAgainstHigherOnes) {
    mix(1, 1.0, 2, 0.2);
    ORTRDF(1, true);
    EXPECT_LT(std::abs(DSORDF(1, 2, 0, 1, 0.0)), 1e-12);
    EXPECT_NEAR(DSORDF(1, 1, 0, 1, 0.0), 1.0, 1e-12);
    EXPECT_LT(max_diff(1, hydrogenic_1s(1.0), 1.0), 1e-10);
}

TEST_F(Ortrdf, OtherOrbitalSetsAndNegativeNAreNeverMixed) {
    mix(2, 1.0, 1, 0.3);
    const double before = DSORDF(1, 2, 0, 1, 0.0);
    for (const auto& change : {+[] { Mod_deforbit.jjqnum(1).dif = 1; },
                               +[] { Mod_deforbit.jjqnum(1).n = -1; }}) {
        change();
        ORTRDF(0, true);
        ORTRDF(2, true);
        EXPECT_DOUBLE_EQ(DSORDF(1, 2, 0, 1, 0.0), before);
        Mod_deforbit.jjqnum(1).dif = 0;
        Mod_deforbit.jjqnum(1).n = 1;
    }
}

TEST_F(Ortrdf, PointCountGrowsToTheCandidates) {
    mix(1, 1.0, 2, 0.1);
    Mod_OrbStore.wfpq(1).np = Mod_OrbStore.wfpq(2).np - 300;  // 1s ends before 2s does
    ASSERT_GT(Mod_OrbStore.wfpq(1).np, 100);
    ORTRDF(1, false);
    EXPECT_EQ(Mod_OrbStore.wfpq(1).np, Mod_OrbStore.wfpq(2).np);
}

class Podkrv : public test::ScfTest {};

// He 1s^2 with hydrogenic Z = 2 orbitals: the full direct potential of 1s is Y^0 of one 1s
// electron, 1 - (1 + 2r) e^(-4r).
TEST_F(Podkrv, HeliumDirectPotentialIsYZeroOfOneElectron) {
    point_grid(2.0);
    orbitals(2);
    orbital(1, "1s", 1, -1, hydrogenic_1s(2.0), 2.0);
    orbital(2, "2s", 2, -1, hydrogenic_2s(2.0), 0.0);  // empty: no part of its own
    AVEKRV_ALOC(true);
    Mod_CofAng.afgk.fill(0.0);
    fk(1, 1, 0) = 2.0;  // q (q - 1)
    potential_store();
    PODKRV(2);
    double worst = 0.0;
    for (int n = 1; n <= grid_param.maxuse; ++n) {
        const double r = Mod_RadMesh.r(n);
        const double want = 1.0 - (1.0 + 2.0 * r) * std::exp(-4.0 * r);
        worst = std::max(worst, std::abs(Mod_ScfPot.vs(n, 1) + Mod_RadMesh.v(n) - want));
        ASSERT_TRUE(std::isfinite(Mod_ScfPot.vs(n, 2)));
        ASSERT_EQ(Mod_ScfPot.vs(n, 2), 0.0);
    }
    EXPECT_LT(worst, 2e-8);
    // Origin series of r V: the common part starts at r^1 (Y^0 ~ r^3 of the 1s density below
    // r(1) is in its series), the first coefficient stays 0.
    EXPECT_EQ(origin_series.ser_v(1), 0.0);
}

// A p3/2 orbital adds its k = 2 potential to itself (2j = 3 >= 2) but never to an s orbital.
TEST_F(Podkrv, QuadrupolePartReachesOnlyOrbitalsWithTwoJAtLeastTwo) {
    point_grid(1.0, 0.01);
    orbitals(2);
    orbital(1, "1s", 1, -1, hydrogenic_1s(1.0), 1.0);
    orbital(2, "2p", 2, -2, hydrogenic_2p(1.0), 2.0);
    AVEKRV_ALOC(true);
    Mod_CofAng.afgk.fill(0.0);
    fk(1, 1, 0) = 0.0;
    fk(1, 2, 0) = 2.0;   // q_1 q_2: only the common part
    fk(2, 2, 0) = 2.0;   // q (q - 1): own part -1 Y0
    fk(2, 2, 2) = -0.4;  // own part -0.2 Y2
    potential_store();
    PODKRV(2);
    const FArray<double, 2> vs = Mod_ScfPot.vs;
    const FArray<double, 1> v = Mod_RadMesh.v;
    YZKRDF(1, 1, 0, 0);
    const FArray<double, 1> y0_1s = Mod_RadMesh.sp;
    YZKRDF(2, 2, 0, 0);
    const FArray<double, 1> y0_2p = Mod_RadMesh.sp;
    YZKRDF(2, 2, 2, 0);
    const FArray<double, 1> y2_2p = Mod_RadMesh.sp;
    for (int n = 1; n <= grid_param.maxuse; n += 50) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(v(n), y0_1s(n) + 2.0 * y0_2p(n), 1e-15);
        EXPECT_NEAR(vs(n, 1), -y0_1s(n), 1e-15);  // f0/q - q = 0 - 1
        EXPECT_NEAR(vs(n, 2), -y0_2p(n) - 0.2 * y2_2p(n), 1e-15);
    }
}

}  // namespace
}  // namespace krv
