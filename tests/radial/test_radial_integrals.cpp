// Radial integrals with the origin series, checked with analytic hydrogen-like orbitals: norms,
// <r> of the Dirac 1s, overlaps of 1s orbitals of two charges, orthogonality of 1s and 2s, and
// the agreement of the routines that split the integral differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/reversed_products.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "tests/radial/orbital_fixture.h"

namespace krv {
namespace {

using test::Analytic;

class RadialIntegrals : public test::OrbitalsTest {};

TEST_F(RadialIntegrals, DiracOneSNormAndMeanRadius) {
    for (double z : {1.0, 10.0, 80.0}) {
        SCOPED_TRACE(z);
        dirac_1s(1, z);
        const wfpq_rec& w = Mod_OrbStore.wfpq(1);
        EXPECT_NEAR(SDIIN2(w.p, w.ap, w.q, w.aq, w.gam, w.np, 0, 0), 1.0, 1e-10);
        EXPECT_NEAR(DSORDF(1, 1, 0, 1, 0.0), 1.0, 1e-10);
        const double g = w.gam;
        const double mean_r = (2.0 * g + 1.0) / (2.0 * z);  // <r> of the Dirac 1s
        EXPECT_NEAR(DSORDF(1, 1, 1, 1, 0.0), mean_r, near(mean_r, 1e-9));
    }
}

TEST_F(RadialIntegrals, DiracOneSMeanRadiusQuoted) {
    dirac_1s(1, 1.0);
    EXPECT_NEAR(DSORDF(1, 1, 1, 1, 0.0), 1.4999733739683, 1e-9);
}

TEST_F(RadialIntegrals, HydrogenOverlapsAndOrthogonality) {
    const Analytic s1 = hydrogenic_1s(1.0), s1z2 = hydrogenic_1s(2.0), s2 = hydrogenic_2s(1.0);
    store(1, s1, nullptr, -1, "1s");
    store(2, s1z2, nullptr, -1, "1s1]");
    store(3, s2, nullptr, -1, "2s");
    store(4, hydrogenic_2p(1.0), nullptr, -2, "2p");
    // <1s(Z=1)|1s(Z=2)> = 8 (Z1 Z2)^(3/2) / (Z1 + Z2)^3, <1s|2s> = 0, norms 1.
    const double ov12 = 8.0 * std::pow(2.0, 1.5) / 27.0;
    EXPECT_NEAR(DSORDF(1, 2, 0, 1, 0.0), ov12, 1e-10);
    EXPECT_NEAR(DSORDF(3, 1, 0, 1, 0.0), 0.0, 1e-10);
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(DSORDF(i, i, 0, 1, 0.0), 1.0, 1e-10) << i;
    // <r^2> of 2p = 30, of 1s = 3 (Z = 1).
    EXPECT_NEAR(DSORDF(4, 4, 2, 1, 0.0), 30.0, 1e-8);
    EXPECT_NEAR(DSORDF(1, 1, 2, 1, 0.0), 3.0, 1e-9);
    // After a mode-1 call of two orbitals: p = P_i, q = Q_j, hp = P_j, hq = Q_i.
    DSORDF(1, 3, 0, 1, 0.0);
    EXPECT_EQ(Mod_RadMesh.p(100), Mod_OrbStore.wfpq(1).p(100));
    EXPECT_EQ(Mod_RadMesh.hp(100), Mod_OrbStore.wfpq(3).p(100));
}

TEST_F(RadialIntegrals, ModesThatShareTheWorkingSolution) {
    dirac_1s(1, 10.0);
    dirac_1s(2, 10.0);
    Mod_OrbStore.wfpq(2).np = 300;  // a shorter copy of the same orbital
    int np = 0;
    double gam = 0.0;
    WA1RDF(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, np, gam, 1);
    EXPECT_NEAR(DSORDF(0, np, 0, 4, gam), 1.0, 1e-10);     // p^2 + q^2 of the working solution
    EXPECT_NEAR(DSORDF(1, 1, 0, 3, gam), 1.0, 1e-10);      // against the stored orbital
    // The caller's integrand in sq (mode >= 5): again p^2 + q^2.
    for (int t = 1; t <= np; ++t)
        Mod_RadMesh.sq(t) = Mod_RadMesh.p(t) * Mod_RadMesh.p(t) + Mod_RadMesh.q(t) * Mod_RadMesh.q(t);
    for (int m = 1; m <= nser; ++m)
        origin_series.ser_sq(m) = PC1111(origin_series.ser_p.data(), origin_series.ser_p.data(), m) +
                                  PC1111(origin_series.ser_q.data(), origin_series.ser_q.data(), m);
    EXPECT_NEAR(DSORDF(0, np, 1, 5, 2.0 * gam), (2.0 * gam + 1.0) / 20.0, 1e-10);
    // Mode 3 with a shorter second orbital: hq beyond its count is cleared.
    DSORDF(1, 2, 0, 3, gam);
    EXPECT_EQ(Mod_RadMesh.hq(301), 0.0);
    EXPECT_NE(Mod_RadMesh.hp(301), 0.0);
    // Mode 0 and mode -2 are one mode: P_i Q_j times the function in sp (here r, power 1).
    for (int t = 1; t <= grid_param.npts; ++t) Mod_RadMesh.sp(t) = Mod_RadMesh.r(t);
    origin_series.ser_sp.fill(0.0);
    origin_series.ser_sp(1) = 1.0;
    const double m0 = DSORDF(1, 1, 0, 0, 1.0);
    EXPECT_EQ(DSORDF(1, 1, 0, -2, 1.0), m0);
    EXPECT_NEAR(m0, DSORDF(1, 1, 1, 2, 0.0), 1e-12);  // the same as r^1 P Q directly
    // Mode -1: (P^2 + Q^2) r = <r>.
    EXPECT_NEAR(DSORDF(1, 1, 0, -1, 1.0), DSORDF(1, 1, 1, 1, 0.0), 1e-12);
}

// What each mode leaves in the work vectors: modes 1, 2 and <= 0 put P_i in p and Q_j in q, and
// for |mode| = 1 with i != j also P_j in hp and Q_i in hq; mode 3 puts P_i in hp and Q_j in hq.
TEST_F(RadialIntegrals, WorkVectorsLeftByEachMode) {
    dirac_1s(1, 10.0);
    dirac_1s(2, 30.0);
    const wfpq_rec& a = Mod_OrbStore.wfpq(1);
    const wfpq_rec& b = Mod_OrbStore.wfpq(2);
    Mod_RadMesh_t& M = Mod_RadMesh;
    for (int t = 1; t <= grid_param.npts; ++t) M.sp(t) = 1.0;
    origin_series.ser_sp.fill(0.0);
    origin_series.ser_sp(1) = 1.0;
    const int t = 250;
    for (int mode : {1, 2, -1, -2, 0}) {
        SCOPED_TRACE(mode);
        for (FArray<double, 1>* v : {&M.p, &M.q, &M.hp, &M.hq}) v->fill(-9.0);
        DSORDF(1, 2, 0, mode, 0.0);
        EXPECT_EQ(M.p(t), a.p(t));
        EXPECT_EQ(M.q(t), b.q(t));
        if (std::abs(mode) == 1) {
            EXPECT_EQ(M.hp(t), b.p(t));
            EXPECT_EQ(M.hq(t), a.q(t));
        } else {
            EXPECT_EQ(M.hp(t), -9.0);
            EXPECT_EQ(M.hq(t), -9.0);
        }
    }
    M.p.fill(0.0);
    M.q.fill(0.0);
    DSORDF(1, 2, 0, 3, 0.0);
    EXPECT_EQ(M.hp(t), a.p(t));
    EXPECT_EQ(M.hq(t), b.q(t));
}

TEST_F(RadialIntegrals, SplitFormsAgree) {
    dirac_1s(1, 80.0);
    store(2, hydrogenic_1s(3.0), nullptr, -1, "1s");
    const wfpq_rec& a = Mod_OrbStore.wfpq(1);
    const wfpq_rec& b = Mod_OrbStore.wfpq(2);
    const int n = grid_param.npts;
    for (int l : {0, 1, 3}) {
        SCOPED_TRACE(l);
        const double whole = SDIIC2(a.p, a.ap, b.p, b.ap, a.gam, b.gam, n, l, 0);
        EXPECT_NEAR(SDIPP2(a.p, a.ap, b.p, b.ap, a.gam, b.gam, 1, n, l, 0), whole, 1e-14);
        // Inside plus outside a break point: the series part only in the first piece.
        const double inner = SDIPP2(a.p, a.ap, b.p, b.ap, a.gam, b.gam, 1, 401, l, 0);
        const double outer = SDIPP2(a.p, a.ap, b.p, b.ap, a.gam, b.gam, 401, n, l, 0);
        EXPECT_NEAR(inner + outer, whole, 1e-10 * std::abs(whole));
        EXPECT_EQ(SDIPP2(a.p, a.ap, b.p, b.ap, a.gam, b.gam, 401, 401, l, 0), 0.0);
    }
    // SDIIN4 over the shorter count only.
    const double full = SDIIN4(a.p, a.ap, a.q, a.aq, b.p, b.ap, b.q, b.aq, a.gam, b.gam, n, n, 0, 0);
    EXPECT_EQ(SDIIN4(a.p, a.ap, a.q, a.aq, b.p, b.ap, b.q, b.aq, a.gam, b.gam, n, 1200, 0, 0),
              SDIIN4(a.p, a.ap, a.q, a.aq, b.p, b.ap, b.q, b.aq, a.gam, b.gam, 1200, 1200, 0, 0));
    // Grid plus full-product series equals SDIIN4 when the product has no term beyond the tenth.
    FArray<double, 1> s1 = a.ap, t1 = a.aq, s2 = b.ap, t2 = b.aq;
    for (int m = 6; m <= nser; ++m) s1(m) = t1(m) = s2(m) = t2(m) = 0.0;
    const double ref = SDIIN4(a.p, s1, a.q, t1, b.p, s2, b.q, t2, a.gam, b.gam, n, n, 0, 0);
    double grid = 0.0, series = 0.0;
    SDIIN4A(grid, series, a.p, s1, a.q, t1, b.p, s2, b.q, t2, a.gam, b.gam, n, n, 0, 0);
    EXPECT_NEAR(grid + series, ref, 1e-14 * std::abs(ref));
    EXPECT_NEAR(full, ref, 1e-9);
}

TEST_F(RadialIntegrals, OverlapTable) {
    const std::string head = std::string(32, ' ') + "Overlap integrals";
    // One orbital: no table.
    store(1, hydrogenic_1s(1.0), nullptr, -1, "1s");
    OVERDF();
    EXPECT_TRUE(listing_lines().empty());
    // Three s orbitals and a p: pairs (2,1), (3,1) on one line, (3,2) on the next.
    store(2, hydrogenic_1s(2.0), nullptr, -1, "1s1]");
    store(3, hydrogenic_2s(1.0), nullptr, -1, "2s");
    store(4, hydrogenic_2p(1.0), nullptr, -2, "2p");
    const double o21 = DSORDF(2, 1, 0, 1, 0.0), o31 = DSORDF(3, 1, 0, 1, 0.0),
                 o32 = DSORDF(3, 2, 0, 1, 0.0);
    OVERDF();
    EXPECT_EQ(listing_lines(),
              (std::vector<std::string>{"", "", head,
                                        "      1s1];      1s" + fmt::PD(o21, 15, 7) +
                                            "        2s;      1s" + fmt::PD(o31, 15, 7),
                                        "        2s;    1s1]" + fmt::PD(o32, 15, 7)}));
    EXPECT_EQ(fmt::PD(o21, 15, 7), "  8.3805248D-01");
}

// A page that starts right before the second line of the table repeats the heading there.
TEST_F(RadialIntegrals, OverlapTableHeadingAgainOnANewPage) {
    const std::string head = std::string(32, ' ') + "Overlap integrals";
    store(1, hydrogenic_1s(1.0), nullptr, -1, "1s");
    store(2, hydrogenic_1s(2.0), nullptr, -1, "1s1]");
    store(3, hydrogenic_2s(1.0), nullptr, -1, "2s");
    listing_state.nline = listing_state.nline0 - 2;
    OVERDF();
    const std::vector<std::string> out = listing_lines();
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(std::count(out.begin(), out.end(), head), 2);
    EXPECT_EQ(out[out.size() - 2], head);
    EXPECT_EQ(out.back().substr(0, 19), "        2s;    1s1]");
}

}  // namespace
}  // namespace krv
