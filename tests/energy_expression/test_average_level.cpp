// Average-level coefficient tables and pair method codes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_MathTRX/wigner.h"
#include "tests/energy_expression/scf_fixture.h"

namespace krv {
namespace {

using test::FileEntry;
using test::LevelOrb;

class AverageLevel : public test::ScfLevelTest {
protected:
    // The level, its (empty unless given) energy expression read, cw given, occupations as the
    // mixing step sets them, tables allocated and built.
    void build(const std::vector<LevelOrb>& orbs, const std::vector<double>& cw,
               const std::vector<int>& excl = {}, const std::vector<FileEntry>& coul = {}) {
        level(orbs, excl);
        energy_file(coul, {}, {}, false);
        double thr = 0.0, fac = 0.0;
        INKWRV(thr, fac, 0, true);
        for (std::size_t c = 0; c < cw.size(); ++c)
            level_state.cw(static_cast<long>(c + 1)) = (Mod_CfgList.avoid_cfg(static_cast<long>(c + 1)) & 1) ? 0.0 : cw[c];
        for (int o = 1; o <= Mod_deforbit.norb; ++o) {
            double s = 0.0;
            for (int c = 1; c <= Mod_ConfigParam.nconf; ++c)
                if (!(Mod_CfgList.avoid_cfg(c) & 1)) s += level_state.cw(c) * level_state.cw(c) * Mod_CfgList.norcon(o, c);
            Mod_OrbStore.wfpq(o).occup = s;
        }
        AVEKRV_ALOC(true);
        AVEKRV(Mod_deforbit.norb);
    }
};

TEST_F(AverageLevel, LithiumCoefficients) {
    build({{"1s", 1, -1, {2}}, {"2s", 2, -1, {1}}}, {1.0});
    struct Case {
        int i, j, k, s;
        double want;
    };
    const Case cases[] = {
        {1, 1, 0, 2, 1.0},  // F0(1s,1s): q(q-1)/2
        {1, 2, 0, 2, 2.0},  // F0(1s,2s)
        {1, 2, 0, 3, 1.0},  // G0(1s,2s): 2 x (1/2 0 1/2; 1/2 0 -1/2)^2
        {1, 2, 0, 0, 1.0},  // per orbital: divided by occ(1s) = 2
        {2, 1, 0, 0, 2.0},
        {1, 2, 0, 1, 0.5},
        {2, 1, 0, 1, 1.0},
        {2, 2, 0, 2, 0.0},  // one electron: no self interaction
        {1, 1, 0, 3, 0.0},  // no G of an orbital with itself
    };
    for (const Case& c : cases) EXPECT_NEAR(CFGHDF(c.i, c.j, c.k, c.s), c.want, 1e-15) << c.i << c.j << c.s;
}

TEST_F(AverageLevel, SelfFactorOfJHalfIsTwo) {
    build({{"2p*", 2, 1, {2}}, {"2p", 2, -2, {2}}}, {1.0});
    EXPECT_DOUBLE_EQ(AMCRDF(1, 1, -1), 2.0 * AMCRDF(1, 1, 0));
    EXPECT_DOUBLE_EQ(AMCRDF(2, 2, -1), 4.0 / 3.0 * AMCRDF(2, 2, 0));
    // 2p3/2 with two electrons: the self exchange uses k = 2 with (3/2 2 3/2; 1/2 0 -1/2)^2.
    const double w = CWIG3J(3, 4, 3, 1, 0, 2);
    EXPECT_NEAR(CFGHDF(2, 2, 2, 2), -0.5 * (4.0 / 3.0) * 2.0 * w * w, 1e-15);
}

TEST_F(AverageLevel, ElectronAndMuonShareOnlyTheDirectTerm) {
    build({{"1s", 1, -1, {1}, 0}, {"1s@]", 1, -1, {1}, 2}}, {1.0});
    EXPECT_DOUBLE_EQ(CFGHDF(1, 2, 0, 2), 1.0);
    EXPECT_EQ(CFGHDF(2, 1, 0, 3), 0.0);
    // Magnetic columns only for the two self pairs, one multipole each.
    EXPECT_EQ(Mod_CofAng.maxbra, 3);
    EXPECT_EQ(Mod_CofAng.maxret, 1);
}

TEST_F(AverageLevel, ConfigurationSpecificEntriesAddToTheAverage) {
    // He 1s 2s 2J = 0: the energy expression adds 1.5 G0 to the average -1/2 G0, so the table's
    // G0 coefficient (the negative of the energy's) is 1/2 - 1.5 = -1.
    build({{"1s", 1, -1, {1}}, {"2s", 2, -1, {1}}}, {1.0}, {}, {{'g', 1.5, 1, 1, 0, {1, 2, 1, 2}}});
    EXPECT_NEAR(CFGHDF(1, 2, 0, 3), -1.0, 1e-15);
    EXPECT_NEAR(CFGHDF(1, 2, 0, 2), 1.0, 1e-15);
}

TEST_F(AverageLevel, PairCodes) {
    // Three s orbitals and a p: pairs of equal kappa decide by occupation, frozen orbitals and
    // the spline method; 1s and 2s have equal occupation, 3s differs.
    auto setup = [&] {
        fresh();
        level({{"1s", 1, -1, {1, 1}}, {"2s", 2, -1, {1, 1}}, {"3s", 3, -1, {0, 2}}, {"2p", 2, -2, {1, 0}}});
        energy_file({}, {}, {}, false);
        double thr = 0.0, fac = 0.0;
        INKWRV(thr, fac, 0, true);
        level_state.cw(1) = level_state.cw(2) = std::sqrt(0.5);
        Mod_OrbStore.wfpq(1).occup = Mod_OrbStore.wfpq(2).occup = 1.0;
        Mod_OrbStore.wfpq(3).occup = 1.0 + 5e-5;
        Mod_OrbStore.wfpq(4).occup = 0.5;
        AVEKRV_ALOC(true);
    };
    setup();
    AVEKRV(4);
    const FArray<int, 2>& code = Mod_ScfState.lagcode;
    EXPECT_EQ(code(1, 2), 1);
    EXPECT_EQ(code(1, 3), -1);  // relative difference 2.5e-5
    EXPECT_EQ(code(1, 4), 0);   // other kappa
    EXPECT_EQ(code(1, 1), 0);
    // The codes decided stay; -1 is looked at again.
    Mod_OrbStore.wfpq(2).occup = 3.0;
    Mod_OrbStore.wfpq(3).occup = 1.0;
    AVEKRV(4);
    EXPECT_EQ(code(1, 2), 1);
    EXPECT_EQ(code(1, 3), 1);
    // Frozen first orbital: 0 on every call; frozen second: 2; a spline-method orbital: 5.
    setup();
    scf_control.ifrozen(2) = -1;
    scf_control.scf_opt(3)[0] = '5';
    Mod_ScfState.lagcode(2, 1) = 1;
    AVEKRV(4);
    EXPECT_EQ(code(2, 1), 0);
    EXPECT_EQ(code(1, 2), 2);
    EXPECT_EQ(code(1, 3), 5);
    EXPECT_EQ(code(3, 2), 5);
    // Orbitals full in every CSF need no multiplier (0), but a spline-method orbital still gets
    // its orthogonality constraints (5): a closed-shell 2s solved in the spline box would
    // otherwise fall onto the 1s.
    setup();
    Mod_ScfState.iorb_flag(1) = Mod_ScfState.iorb_flag(2) = -1;
    AVEKRV(4);
    EXPECT_EQ(code(1, 2), 0);
    setup();
    Mod_ScfState.iorb_flag(1) = Mod_ScfState.iorb_flag(2) = -1;
    scf_control.scf_opt(2)[0] = '5';
    AVEKRV(4);
    EXPECT_EQ(code(1, 2), 5);
    EXPECT_EQ(code(2, 1), 5);
}

TEST_F(AverageLevel, EmptyOrbitalHasNoOrbitalSpecificCoefficients) {
    // 3s is occupied only in the excluded CSF 2.
    run_options.lret_scf = true;
    build({{"1s", 1, -1, {2, 1, 1}}, {"2s", 2, -1, {0, 0, 1}}, {"3s", 3, -1, {0, 1, 0}}}, {0.8, 0.0, 0.6}, {2});
    EXPECT_EQ(Mod_OrbStore.wfpq(3).occup, 0.0);
    EXPECT_EQ(CFGHDF(3, 1, 0, 0), 0.0);
    EXPECT_EQ(CFGHDF(3, 1, 0, 1), 0.0);
    double c1 = 1, c2 = 1, c3 = 1;
    ACKBRE(3, 1, 1, c1, c2, c3);
    EXPECT_EQ(c1, 0.0);
    EXPECT_EQ(c2, 0.0);
    EXPECT_EQ(c3, 0.0);
    for (double v : std::vector<double>(Mod_CofAng.afgk.data(), Mod_CofAng.afgk.data() + Mod_CofAng.afgk.size()))
        EXPECT_TRUE(std::isfinite(v));
    Mod_ScfState.lagcode.fill(-2);
    Mod_ScfState.iorb_flag(3) = 1;
    Mod_OrbStore.wfpq(2).occup = 0.0;  // two empty orbitals of one kappa
    AVEKRV(3);
    EXPECT_EQ(Mod_ScfState.lagcode(2, 3), 0);
}

TEST_F(AverageLevel, BreitTablesFitTheirAllocationAndRetardationOnlyInTheScf) {
    const std::vector<LevelOrb> orbs = {{"1s", 1, -1, {2, 2}}, {"2s", 2, -1, {1, 0}}, {"2p*", 2, 1, {0, 1}},
                                        {"2p", 2, -2, {0, 0}}, {"3d", 3, -3, {0, 0}}};
    for (bool lret : {false, true}) {
        SCOPED_TRACE(lret);
        fresh();
        run_options.lret_scf = lret;
        build(orbs, {0.6, 0.8});
        EXPECT_EQ(Mod_CofAng.maxret == 1, !lret);
        if (!lret) {
            for (int r = 1; r <= 4; ++r) EXPECT_EQ(Mod_CofAng.aret(r, 1), 0.0);
        }
        // The pair (2s, 1s): outer magnetic components trade places with the order of the pair.
        double a1, a2, a3, b1, b2, b3;
        ACKBRE(1, 2, 1, a1, a2, a3);
        ACKBRE(2, 1, 1, b1, b2, b3);
        const double o1 = Mod_OrbStore.wfpq(1).occup, o2 = Mod_OrbStore.wfpq(2).occup;
        EXPECT_NEAR(a2 * o1, b2 * o2, 1e-15);
        EXPECT_NEAR(a1 * o1, b3 * o2, 1e-15);
        EXPECT_NEAR(a3 * o1, b1 * o2, 1e-15);
        EXPECT_NE(a2, 0.0);
    }
}

TEST_F(AverageLevel, MagneticMultipoleRanges) {
    level({{"1s", 1, -1, {1}}, {"2p*", 2, 1, {1}}, {"2p", 2, -2, {0}}, {"3d", 3, -3, {0}}});
    struct Case {
        int i, j, kmin, kmax;
    };
    const Case cases[] = {{1, 1, 1, 1}, {1, 2, 0, 2}, {2, 3, 1, 3}, {3, 3, 1, 3}, {1, 4, 1, 3}, {3, 4, 0, 4}};
    for (const Case& c : cases) {
        int kmin = -1, kmax = -1;
        ACKMAK(c.i, c.j, kmin, kmax);
        EXPECT_EQ(kmin, c.kmin) << c.i << c.j;
        EXPECT_EQ(kmax, c.kmax) << c.i << c.j;
    }
}

TEST_F(AverageLevel, FatalReports) {
    struct Case {
        const char* message;
        void (*spoil)();  // what goes wrong after the tables are built
        void (*call)();
    };
    const Case cases[] = {
        {"Too many Breit magnetic integrals", [] { Mod_CofAng.maxbra = 2; }, [] { AVEKRV(3); }},
        {"Too many Breit Retardation trunctated integrals", [] { Mod_CofAng.maxret = 1; }, [] { AVEKRV(3); }},
        {" aret is being used, but not allocated", [] { Mod_CofAng.aret.deallocate(); }, [] { AVEKRV(3); }},
        {" i and j must be for same type of particle in btmrdf", [] {},
         [] {
             double c[3], d[3];
             BTMRDF(1, 3, 1, c, d);
         }},
        {" Both orbitals should be for the same type of fermion particle", [] { run_options.multi_orbset = true; },
         [] {
             double r[4];
             BTRRDF(1, 3, 1, r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fresh();
        run_options.lret_scf = true;
        build({{"1s", 1, -1, {2}}, {"2s", 2, -1, {1}}, {"1s@]", 1, -1, {1}, 2}}, {1.0});
        c.spoil();
        KRV_EXPECT_FATAL(c.call());
        EXPECT_TRUE(listing_has(c.message)) << listing_text();
    }
}

TEST_F(AverageLevel, BosonsSharingAnOrbitalAreRefused) {
    level({{"1s", 1, -1, {2}}});
    Mod_deforbit.jjqnum(1).spin = 0;
    Mod_deforbit.jjqnum(1).jj2 = 0;
    level_state.cw(1) = 1.0;
    KRV_EXPECT_FATAL(AMCRDF(1, 1, -1));
    EXPECT_TRUE(listing_has(" amcrdf not ready to handle systems with many bosons"));
}

}  // namespace
}  // namespace krv
