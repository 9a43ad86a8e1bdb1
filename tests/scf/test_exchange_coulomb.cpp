// Coulomb exchange terms: the average G^k terms reproduce the exchange Slater integrals they
// derive from, only the multipoles of the right parity enter, and the extra R^k and one-electron
// entries give exchange terms whose contraction with the orbitals is the energy's Euler sum.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"
#include "tests/scf/scf_terms_fixture.h"

namespace krv::test {
namespace {

class CoulombExchange : public ScfTermsTest {
protected:
    void SetUp() override {
        ScfTermsTest::SetUp();
        average_table();
    }
    static void build(double xscale = 1.0) { POEKRV(xscale, 1.0, kNorb); }
};

TEST_F(CoulombExchange, AverageTermsTakeTheMultipolesOfTheRightParity) {
    struct Case {
        const char* name;
        int a, b;
        std::vector<std::pair<int, double>> g;  // (k, g^k) of the allowed multipoles
    };
    const std::vector<Case> cases = {
        {"s1/2 with s1/2", 2, 1, {{0, 0.6}}},
        {"p1/2 with s1/2: k = 1 only", 4, 1, {{1, 0.45}}},
        {"p3/2 with s1/2: k = 1 only", 5, 1, {{1, 0.3}}},
        {"p3/2 with p3/2: k = 0 and 2", 6, 5, {{0, 0.4}, {2, 0.25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mod_CofAng.afgk.fill(0.0);
        // A slot reached by a wrong multipole would be read with the wrong Y^k.
        for (const auto& [k, g] : c.g) set_g(c.a, c.b, k, g);
        build();
        double want = 0.0;
        for (const auto& [k, g] : c.g) want += g * RKIRDF(c.a, c.b, c.a, c.b, k);
        EXPECT_NEAR(contraction(c.a), want, 1e-8 * std::abs(want));
        EXPECT_NEAR(contraction(c.b), want, 1e-8 * std::abs(want));
        EXPECT_LT(series_gap(c.a), 2e-3);
        EXPECT_LT(series_gap(c.b), 2e-3);
        for (int x = 1; x <= kNorb; ++x) {
            if (x == c.a || x == c.b) continue;
            EXPECT_EQ(column_size(x), 0.0) << x;
        }
    }
}

TEST_F(CoulombExchange, AverageTermsSkipAndScale) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        double xscale;
        double fa, fb;  // expected share of g R^0 for orbitals 2 and 1
    };
    const std::vector<Case> cases = {
        {"plain", [] {}, 1.0, 1.0, 1.0},
        {"principal numbers of opposite sign", [] { Mod_deforbit.jjqnum(2).n = -2; }, 1.0, 0.0, 0.0},
        {"both frozen", [] { scf_control.ifrozen(1) = scf_control.ifrozen(2) = 1; }, 1.0, 0.0, 0.0},
        {"one frozen", [] { scf_control.ifrozen(1) = 1; }, 1.0, 1.0, 1.0},
        {"flagged, factor 0", [] { scf_control.l_opt5(2) = 1; }, 0.0, 0.0, 1.0},
        {"flagged, factor 0.5", [] { scf_control.l_opt5(2) = 1; }, 0.5, 0.5, 1.0},
        {"unflagged, factor 0", [] {}, 0.0, 1.0, 1.0},
        {"empty orbital", [] { Mod_OrbStore.wfpq(2).occup = 0.0; }, 1.0, 0.0, 1.0},
    };
    const double g = 0.6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double occ2 = Mod_OrbStore.wfpq(2).occup;
        Mod_CofAng.afgk.fill(0.0);
        set_g(2, 1, 0, g);
        c.setup();
        build(c.xscale);
        const double gr = g * RKIRDF(2, 1, 2, 1, 0);
        // Per unit occupation, so that the empty orbital's column is checked as well.
        const double q2 = Mod_OrbStore.wfpq(2).occup;
        if (q2 > 0.0)
            EXPECT_NEAR(contraction(2), c.fa * gr, 1e-8 * gr);
        else
            EXPECT_EQ(column_size(2), 0.0);
        EXPECT_NEAR(contraction(1), c.fb * gr, 1e-8 * gr);
        Mod_deforbit.jjqnum(2).n = 2;
        scf_control.ifrozen(1) = scf_control.ifrozen(2) = 0;
        scf_control.l_opt5(2) = 0;
        Mod_OrbStore.wfpq(2).occup = occ2;
    }
}

// Sum over all orbitals of q_x <x|X_x> = -2 sum S R^k - sum S <a|h|b>.
TEST_F(CoulombExchange, ExtraEntriesFollowTheirEnergy) {
    struct Case {
        const char* name;
        std::vector<cofcoul_rec> rk, oei;
        double redm = 1.0;  // the electron's reduced mass (a finite nuclear mass)
    };
    const std::vector<Case> cases = {
        {"four orbitals", {entry(0.3, 1, 2, 3, 3, 0)}, {}},
        {"first pair one orbital", {entry(0.4, 1, 1, 2, 3, 0)}, {}},
        {"same pair on both sides", {entry(0.25, 1, 2, 1, 2, 0)}, {}},
        {"same pair reversed", {entry(0.25, 1, 2, 2, 1, 0)}, {}},
        {"one orbital", {entry(0.2, 2, 2, 2, 2, 0)}, {}},
        {"dipole", {entry(-0.15, 1, 5, 2, 5, 1)}, {}},
        {"adjacent equal entries and a separated one",
         {entry(0.1, 1, 2, 3, 3, 0), entry(0.2, 1, 2, 3, 3, 0), entry(0.05, 1, 3, 2, 2, 0),
          entry(0.1, 1, 2, 3, 3, 0)},
         {}},
        {"one-electron entries", {}, {entry(0.3, 1, 2, 1, 2, -99), entry(-0.1, 2, 2, 2, 2, -99)}},
        {"both kinds", {entry(0.3, 1, 2, 3, 3, 0)}, {entry(0.3, 1, 3, 1, 3, -99)}},
        // The rest-mass term of the one-electron operator carries the reduced mass, as in the
        // one-electron integral and the solvers (a carbon-12 nucleus here).
        {"one-electron entries, finite nuclear mass", {},
         {entry(0.3, 1, 2, 1, 2, -99), entry(-0.1, 2, 2, 2, 2, -99), entry(0.2, 5, 6, 5, 6, -99)},
         0.9999542827},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nucleus_param.redm_el = c.redm;
        coulomb_list(c.rk, c.oei);
        build();
        double e2 = 0.0, e1 = 0.0;
        for (const cofcoul_rec& r : c.rk) e2 += r.coef * RKIRDF(r.o1, r.o2, r.o3, r.o4, r.k);
        for (const cofcoul_rec& r : c.oei) e1 += r.coef * AMORDF(r.o1, r.o2);
        const double want = -2.0 * e2 - e1;
        // The one-electron terms start at r^gamma, their series is placed at r^|kappa|: the
        // origin part of the check is then good to some 1e-7.
        EXPECT_NEAR(total_contraction(), want, (c.oei.empty() ? 1e-8 : 1e-6) * std::abs(want));
        Mod_CofAng.cofcoul.deallocate();
    }
}

TEST_F(CoulombExchange, EntriesOfFrozenOrTinyCoefficientsAddNothing) {
    for (int i = 1; i <= 3; ++i) scf_control.ifrozen(i) = 1;
    coulomb_list({entry(0.3, 1, 2, 3, 3, 0), entry(1e-40, 1, 5, 2, 5, 1)},
                 {entry(0.3, 1, 2, 1, 2, -99)});
    build();
    for (int x = 1; x <= kNorb; ++x) EXPECT_EQ(column_size(x), 0.0) << x;
    EXPECT_EQ(Mod_ScfPot.ncall_coul, 1);
}

}  // namespace
}  // namespace krv::test
