// Radial grid and nuclear parameters: reference grids, charge models, masses and mass numbers,
// the isotope table, the deck records and the fatal reports.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Prg_KWRVZOQ/radial/ame2003_table.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_par.h"
#include "tests/radial/nucleus_fixture.h"

namespace krv {
namespace {

using Nucleus = test::NucleusTest;

// Relative error, so one bound serves radii from 1e-6 to 800 bohr. The reference must be nonzero:
// a zero gives infinity or NaN, and EXPECT_LT then fails.
double rel(double got, double want) { return std::fabs(got / want - 1.0); }

// Exact comparisons cover input, table and index values; the radii that come out of floating-point
// work get a relative bound.
TEST_F(Nucleus, HydrogenDefaultGrid) {
    atom(1);
    NUCPOT_PAR_SET(NucleusInput{});
    const auto &n = nucleus_param;
    const auto &r = Mod_RadMesh.r;
    EXPECT_EQ(n.atmass, 1.00782503207);
    EXPECT_EQ(n.atmass_err, 1.0e-10);
    EXPECT_EQ(n.elem_symbol, "H ");
    EXPECT_EQ(n.anuc, 1);
    EXPECT_EQ(n.rms, 0.862);
    EXPECT_EQ(n.aferm, 0.0);
    EXPECT_EQ(n.nuc, 41);
    EXPECT_EQ(n.nuc_save, 41);
    EXPECT_EQ(n.ipart_nuc, -1);
    // NUCPOT_PAR_SET leaves this at 0; for a uniform sphere it equals nuc only once NUCPOT_BLD has
    // run.
    EXPECT_EQ(grid_param.npnuc, 0);
    EXPECT_LT(rel(r(1), 2.8460487421736e-06), 1e-10);
    // Uniform-sphere radius of the rms value: 1.2909944 * 0.862 fm = 1.11284 fm, about 2.10296e-5
    // bohr. The next check wants grid point 41 to fall on it.
    EXPECT_LT(rel(n.ferc, 2.1029575576991933e-05), 1e-11);
    EXPECT_LT(rel(r(41), n.ferc), 1e-11);
    EXPECT_LT(rel(r(2001), 805.39093558907), 1e-9);
    EXPECT_EQ(grid_param.grid_saved(1), grid_param.tmesh);
    EXPECT_EQ(grid_param.grid_saved(2), grid_param.bmesh);
    EXPECT_EQ(grid_param.grid_saved(3), grid_param.hmesh);
    EXPECT_EQ(grid_param.grid_saved(4), r(1));
    // Every point solves the grid equation; drt = dr/dt.
    const double b = grid_param.bmesh, h = grid_param.hmesh;
    // With t = b r(1) + (i - 1) h the equation is b r + ln(r / r(1)) = t, where the logarithm
    // vanishes at i = 1. Differentiating gives (b + 1/r) dr/dt = 1, hence drt = r / (b r + 1).
    // ASSERT stops at the first bad point instead of reporting thousands.
    for (int i = 1; i <= grid_param.npts; ++i) {
        const double t = b * r(1) + (i - 1) * h;
        ASSERT_NEAR(b * r(i) + std::log(r(i) / r(1)), t, 1e-12 * (1.0 + t)) << i;
        ASSERT_DOUBLE_EQ(Mod_RadMesh.drt(i), r(i) / (b * r(i) + 1.0)) << i;
    }
}

TEST_F(Nucleus, ChargeModelsAndRadii) {
    struct Case {
        const char *what;
        int z;
        NucleusInput in;
        bool fermi;
        double ferc_fm; // expected nuclear radius (fm), 0 for a point nucleus
        double tol_fm;
        int nuc; // expected grid index (0: do not check)
    };
    // The square root of 5/3, which turns an rms radius into the radius of a uniform sphere: for Z
    // = 45, 1.2909944 * 4.502 fm = 5.81206 fm.
    const double s53 = 1.2909944487358056;
    // Z = 45 and 46 sit on either side of the switch from uniform to Fermi charge. An rms of 1e-7
    // fm counts as a point even when a thickness is given, and an even index request moves up to
    // the next odd one.
    const Case cases[] = {
        {"Z=46 Fermi", 46, NucleusInput{}, true, 5.2204226, 2e-6, 41},
        {"Z=45 uniform", 45, NucleusInput{}, false, s53 * 4.502, 1e-12, 41},
        {"Z=106 formula radius, Fermi", 106, NucleusInput{}, true, 0.0, 0.0, 41},
        {"given radius, no thickness", 80, records(-1, {5.0, 0.0}), false, s53 * 5.0, 1e-12, 41},
        {"rms 0: point", 80, records(-1, {0.0}), false, 0.0, 0.0, 1},
        {"rms 1e-7 with a thickness: point", 80, records(-1, {1e-7, 2.3}), false, 0.0, 0.0, 1},
        {"muon nucleus: point", 1, records(0.0), false, 0.0, 0.0, 1},
        {"pion nucleus: uniform", 1, records(0.0), false, s53 * 0.672, 1e-12, 41},
        {"nuc 40 -> 41", 1, records(-1, {0.862, 0.0, 40}), false, s53 * 0.862, 1e-12, 41},
        {"nuc 44 -> 45", 1, records(-1, {0.862, 0.0, 44}), false, s53 * 0.862, 1e-12, 45},
        {"thick surface widens the bracket", 20, records(-1, {4.0, 4.0}), true, 0.0, 0.0, 41},
    };
    // Taken by value because the loop writes the particle name into the record. gtest calls SetUp
    // once per test, so it is repeated here to keep one case's state out of the next.
    for (Case c : cases) {
        SetUp();
        // The label is data here: a row whose text contains "muon" or "pion" gets that particle,
        // so rewording a label can change what the row tests.
        if (std::string(c.what).find("muon") != std::string::npos)
            c.in.particle = "muon";
        if (std::string(c.what).find("pion") != std::string::npos)
            c.in.particle = "pion";
        atom(c.z);
        NUCPOT_PAR_SET(c.in);
        const auto &n = nucleus_param;
        EXPECT_EQ(n.aferm > 0.0, c.fermi) << c.what;
        if (c.nuc) {
            EXPECT_EQ(n.nuc, c.nuc) << c.what;
        }
        // Zero also marks the two Fermi rows without a reference radius, Z = 106 and the thick
        // surface. Their radius is tested through the rms value further down, and point nuclei
        // through the ferc check that follows.
        if (c.ferc_fm > 0.0) {
            EXPECT_NEAR(n.ferc / fm_to_bohr, c.ferc_fm, c.tol_fm) << c.what;
        }
        if (c.nuc == 1) {
            EXPECT_EQ(n.ferc, 0.0) << c.what;
        } else {
            // For an extended nucleus the grid is laid so that point nuc lies on the radius
            // itself. An odd nuc leaves an even number of intervals from point 1, such as 44 for
            // nuc = 45.
            EXPECT_NEAR(Mod_RadMesh.r(n.nuc), n.ferc, 1e-11 * n.ferc) << c.what;
            EXPECT_EQ(n.nuc % 2, 1) << c.what;
        }
        if (c.fermi) {
            // The fitted half-density radius reproduces the rms radius.
            EXPECT_NEAR(fermi_rms(n.ferc / fm_to_bohr, n.aferm / fm_to_bohr), n.rms, 1e-7)
                << c.what;
        }
    }
    // The default diffuseness above Z = 45 is 2.3 fm / (4 ln 3).
    SetUp();
    atom(46);
    NUCPOT_PAR_SET(NucleusInput{});
    EXPECT_NEAR(nucleus_param.aferm / fm_to_bohr, 0.5233875553104, 1e-12);
    // Neon's first point.
    SetUp();
    atom(10);
    NUCPOT_PAR_SET(NucleusInput{});
    EXPECT_LT(rel(Mod_RadMesh.r(1), 9.984327897190e-06), 1e-11);
}

TEST_F(Nucleus, MassesMassNumbersAndSymbols) {
    struct Case {
        const char *what;
        int z;
        NucleusInput in;
        double atmass;
        int anuc;
        const char *symbol;
        double rms; // NaN: not checked
    };
    // NaN means "not checked" because 0.0 is a real expected radius, that of the muon and the
    // positron.
    const double nan = std::nan("");
    // Electron mass in u. The particle masses below are multiples of it: the muon is 206.7682838 *
    // me, about 0.113429 u.
    const double me = 0.0005485799109334434;
    // A given mass is rounded to a mass number, so 21.99 selects A = 22 and the table mass
    // replaces the input. Without a radius the default rms is shifted by the change in the cube
    // root of A: 3.024 + 0.836 * (2.80204 - 2.71442) = 3.0973 fm. A mass of 400 is still taken as
    // an isotope, while 400.5 gives 1e38 and keeps the default A, symbol and radius.
    const Case cases[] = {
        {"mass 400: isotope A = 400, not in the table", 1, records(400), 400.0, 400, "--", nan},
        {"mass 400.5: infinitely heavy", 1, records(400.5), 1e38, 1, "H ", 0.862},
        {"isotope 22Ne without a radius", 10, records(21.99), 21.991385113, 22, "Ne",
         3.024 + 0.836 * (std::cbrt(22.0) - std::cbrt(20.0))},
        {"isotope 22Ne with a radius", 10, records(22.0, {2.95}), 21.991385113, 22, "Ne", 2.95},
        {"default isotope gets no shift", 10, records(20.0), 19.99244017542, 20, "Ne", 3.024},
        {"muon", 1, records(0.0), 206.7682838 * me, 0, "mu", 0.0},
        {"positron", 1, records(0.0), 1.0 * me, 0, "e+", 0.0},
        {"pion", 1, records(0.0), 273.13196479985766 * me, 0, "pi", 0.672},
        {"Z = 106 from the formulas", 106, NucleusInput{}, 283.75988, 284, "--",
         0.836 * std::cbrt(283.75988) + 0.57},
        {"negative mass keeps the default", 79, records(-5.0), 196.966568662, 197, "Au", 5.4357},
    };
    // Runs parallel to cases by position, so a row added or moved there needs the same change
    // here; otherwise a name lands on the wrong row or the read passes the end.
    const char *particles[] = {"", "", "", "", "", "muon", "positron", "pion", "", ""};
    int i = 0;
    for (Case c : cases) {
        SetUp();
        c.in.particle = particles[i++];
        atom(c.z);
        NUCPOT_PAR_SET(c.in);
        const auto &n = nucleus_param;
        // The tolerance is relative since the expected masses run from about 5.5e-4 u for the
        // positron to 1e38.
        EXPECT_NEAR(n.atmass, c.atmass, 1e-12 * c.atmass) << c.what;
        EXPECT_EQ(n.anuc, c.anuc) << c.what;
        EXPECT_EQ(n.elem_symbol, c.symbol) << c.what;
        if (!std::isnan(c.rms)) {
            EXPECT_NEAR(n.rms, c.rms, 1e-12) << c.what;
        }
    }
    // The infinitely heavy nucleus keeps the table's uncertainty.
    SetUp();
    atom(1);
    NUCPOT_PAR_SET(records(400.5));
    EXPECT_EQ(nucleus_param.atmass_err, 1.0e-10);
    EXPECT_EQ(nucleus_param.ipart_nuc, -1);
}

// A plain TEST, as it needs only the constant table and ATM_MASS2003 and no atom or grid from the
// fixture.
TEST(IsotopeTable, PublishedEntriesExactly) {
    struct Case {
        int z, a;
        const char *mass_text;
        const char *unc_text;
        double mass_u, unc_u;
        const char *symbol;
    };
    const Case cases[] = {
        {0, 1, "1008664.91574", "0.00056", 1.00866491574, 5.6e-10, "n "},
        {1, 1, "1007825.03207", "0.00010", 1.00782503207, 1.0e-10, "H "},
        {10, 20, "19992440.17542", "0.00192", 19.99244017542, 1.92e-9, "Ne"},
        {46, 106, "105903485.715", "4.372", 105.903485715, 4.372e-6, "Pd"},
        {79, 197, "196966568.662", "0.646", 196.966568662, 6.46e-7, "Au"},
        {92, 238, "238050788.247", "2.044", 238.050788247, 2.044e-6, "U "},
        {2, 4, "4002603.25415", "0.00006", 4.00260325415, 6.0e-11, "He"},
        {1, 7, "7052749", "1079", 7.052749, 1.079e-3, "H "}, // estimated value
    };
    for (const Case &c : cases) {
        // Stays null when no row matches, and the ASSERT then ends the test before the pointer is
        // used.
        const AmeEntry *row = nullptr;
        for (int i = 0; i < kAme2003Count; ++i)
            if (kAme2003[i].z == c.z && kAme2003[i].a == c.a)
                row = &kAme2003[i];
        ASSERT_NE(row, nullptr) << c.z << " " << c.a;
        EXPECT_STREQ(row->mass, c.mass_text);
        EXPECT_STREQ(row->unc, c.unc_text);
        double mass = 0, err = 0;
        std::string sym;
        ATM_MASS2003(mass, sym, err, c.a, c.z);
        // The table holds text in micro-u, so "1007825.03207" must become 1.00782503207. Exact
        // equality asks for the same double as the decimal literal, which a plain multiplication
        // by 1e-6 may miss in the last bit.
        EXPECT_EQ(mass, c.mass_u) << c.mass_text;
        EXPECT_EQ(err, c.unc_u) << c.unc_text;
        EXPECT_EQ(sym, c.symbol);
    }
    // 3179 nuclides, 951 estimated; every value reads as a whole number text.
    EXPECT_EQ(kAme2003Count, 3179);
    int estimated = 0;
    for (int i = 0; i < kAme2003Count; ++i) {
        estimated += kAme2003[i].estimated;
        for (const char *t : {kAme2003[i].mass, kAme2003[i].unc}) {
            char *end = nullptr;
            const double v = std::strtod(t, &end);
            // strtod leaves end at the first character it did not read, so a terminator there
            // shows that no stray mark follows the number.
            ASSERT_EQ(*end, '\0') << t;
            ASSERT_GE(v, 0.0) << t;
            // A bound of 1e-15 * v on a value of v * 1e-6 is 1e-9 relative, which allows for the
            // rounding in v * 1e-6. The exact cases above hold the conversion to the last bit.
            ASSERT_NEAR(micro_u_text_to_u(t), v * 1e-6, 1e-15 * v + 1e-300) << t;
        }
    }
    EXPECT_EQ(estimated, 951);
    // Not found: mass -1, "--", the uncertainty unchanged.
    for (auto [a, z] : {std::pair{1, 119}, std::pair{1, -1}, std::pair{400, 1}}) {
        // The pairs are (a, z), the argument order of ATM_MASS2003 and the reverse of Case. The
        // outputs start from values unlike any result, so an untouched uncertainty can be told
        // from a rewritten one.
        double mass = 5, err = 0.25;
        std::string sym = "xx";
        ATM_MASS2003(mass, sym, err, a, z);
        EXPECT_EQ(mass, -1.0);
        EXPECT_EQ(sym, "--");
        EXPECT_EQ(err, 0.25);
    }
}

TEST_F(Nucleus, BadInputStopsWithItsReport) {
    struct Case {
        const char *message;
        int z;
        NucleusInput in;
        bool vp;
    };
    NucleusInput kaon = records(0.0);
    kaon.particle = "kaon";
    // The 4.0e8 fm row gives a sphere of about 9758 bohr, while point 2001 of the default hydrogen
    // grid is near 805. A negative rms is an error, unlike zero, which selects a point nucleus and
    // is refused only together with lvp_scf.
    const Case cases[] = {
        {"unknown particle to use for nucleus, must be positron, muon, pion", 1, kaon, false},
        {" Index of nuclear radius larger than number of tabulation points", 1,
         records(-1, {0.862, 0.0, 2003}), false},
        {" Cannot compute self-consist. vac. pol. for point nucleus", 1, records(-1, {0.0}), true},
        {" Nuclear radius larger than last tabulation point", 1, records(-1, {4.0e8}), false},
        {" Surface thickness too large for the rms radius", 20, records(-1, {3.0, 10.0}), false},
        {" The nuclear rms radius (fm) must not be negative", 80, records(-1, {-5.0}), false},
        {" The surface thickness of the nucleus (fm) must not be negative", 80,
         records(-1, {5.0, -2.3}), false},
    };
    for (const Case &c : cases) {
        SetUp();
        atom(c.z);
        // Set for each case, since the point nucleus is rejected only when the vacuum polarisation
        // is part of the SCF.
        run_options.lvp_scf = c.vp;
        expect_fatal([&] { NUCPOT_PAR_SET(c.in); }, c.message);
        EXPECT_TRUE(listed("nucpot_par")) << c.message;
    }
    // A grid point that cannot meet the tolerance.
    SetUp();
    // MESH_BUILD is called directly here, so the first point is set by hand instead of by
    // NUCPOT_PAR_SET.
    Mod_RadMesh.r(1) = 1e-5;
    expect_fatal([] { MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, 50, 0.05, 0.1, 0.0); },
                 "Accuracy problem in building tabulation grid");
    EXPECT_TRUE(listed("tmesh"));
    EXPECT_TRUE(listed("mesh_build"));
}

// Values that are taken but look wrong are named on the listing.
TEST_F(Nucleus, SuspiciousValuesAreNamed) {
    struct Case {
        int z;
        NucleusInput in;
        const char* warning;  // nullptr: none
    };
    // The first three rows are accepted with a warning, so NUCPOT_PAR_SET must return normally.
    // The last one, a known isotope with a plausible radius, must stay silent.
    const Case cases[] = {
        {79, records(-5.0),
         " Warning (nucpot_par): the nuclear mass given, -5.00000, is negative: the default mass "
         "of this Z is used"},
        {79, records(197.0, {25.0}),
         " Warning (nucpot_par): the nuclear rms radius given, 25.0000 fm, is larger than 20 fm"},
        {10, records(60.0),
         " Warning (nucpot_par): the table of atomic masses has no isotope A = 60 of Z = 10: the "
         "mass given, 60.0000 u, is used"},
        {10, records(22.0, {2.95}), nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        atom(c.z);
        NUCPOT_PAR_SET(c.in);
        const std::vector<std::string> all = listing_lines();
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test. It catches a warning of this routine whatever its wording, as the silent row
        // needs.
        const bool warned = std::any_of(all.begin(), all.end(), [](const std::string& l) {
            return l.rfind(" Warning (nucpot_par)", 0) == 0;
        });
        if (c.warning == nullptr) {
            EXPECT_FALSE(warned);
        } else {
            EXPECT_TRUE(listed(c.warning)) << c.warning;
        }
    }
}

TEST_F(Nucleus, DeckRecords) {
    struct Case {
        const char *deck;
        int z;
        int nuc;
        int anuc;
        const char *symbol;
        double rms;
    };
    // The fields follow the order of the record: y or n, mass, rms radius, thickness, grid index.
    // A colon ends a record early and leaves the rest at their defaults, so "y 22 :" gets the
    // shifted radius and "y 22 2.9 :" the given one. Mass 0 is followed by a particle name instead
    // of a radius.
    const Case cases[] = {
        {"    y 0 muon :\n", 1, 1, 0, "mu", 0.0},
        {"    y 0 pion :\n", 1, 41, 0, "pi", 0.672},
        {"    y 0 positron :\n", 1, 1, 0, "e+", 0.0},
        {"    n\n", 10, 41, 20, "Ne", 3.024},
        {"    y 22 :\n", 10, 41, 22, "Ne", 3.024 + 0.836 * (std::cbrt(22.0) - std::cbrt(20.0))},
        {"    y 22 2.9 :\n", 10, 41, 22, "Ne", 2.9},
        {"    y 1 0.862 0 40\n", 1, 41, 1, "H ", 0.862},
        {"    y 1 0.862 0 45\n", 1, 45, 1, "H ", 0.862},
    };
    for (const Case &c : cases) {
        SetUp();
        // The deck text and the atom must both be in place before NUCPOT_PAR, which takes its
        // input from the deck, not from a NucleusInput argument.
        deck(c.deck);
        atom(c.z);
        NUCPOT_PAR();
        EXPECT_EQ(nucleus_param.nuc, c.nuc) << c.deck;
        EXPECT_EQ(nucleus_param.anuc, c.anuc) << c.deck;
        EXPECT_EQ(nucleus_param.elem_symbol, c.symbol) << c.deck;
        EXPECT_NEAR(nucleus_param.rms, c.rms, 1e-12) << c.deck;
    }
    SetUp();
    deck("    y 0 kaon :\n");
    atom(1);
    expect_fatal([] { NUCPOT_PAR(); },
                 "unknown particle to use for nucleus, must be positron, muon, pion");
    // The listing must also repeat the rejected word, so that the user can find it in the deck.
    EXPECT_TRUE(listed(" kaon was the value of the character variable nuckey"));
}

} // namespace
} // namespace krv
