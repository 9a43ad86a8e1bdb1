// The first input block of a case (options, operator keyword, energy units, QED and grid
// answers, exotic particle, nucleus), read in-process from decks that hold only that block.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/run/case_input_1.h"
#include "tests/configurations/deck_fixture.h"

namespace krv {
namespace {

// Feeds small decks to IN1_KWRVZOQ and compares what it leaves in the shared records (run options,
// operator, grid, nucleus, states) and in the listing title. The text comes from block(), which
// joins fixed opening answers to the records a test varies, and the fixture's read() runs the
// reader once. Since the records are global, a test with several decks calls TearDown and SetUp
// between them. Decks that must stop the run call the reader directly inside KRV_EXPECT_FATAL, and
// the report is then looked up in the listing. One test goes on to build the nuclear potential
// from the values read.
constexpr double kAlpha = 0.007297352567899266;

class CaseInput1 : public testing::DeckTest {
protected:
    // The order counts: KRVZOQ_ALOCW takes grid_param.npts as it stands after the reset, so it has
    // to follow reset_modules.
    void SetUp() override {
        DeckTest::SetUp();
        reset_modules();  // the block allocates the LS records itself
        KRVZOQ_ALOCW(grid_param.npts, false);
        // Columns 1 to 76 are filler that must survive the block; the four question marks are
        // there to be overwritten, so a column the block forgets shows up in title_end().
        listing_state.title = std::string(76, 'T') + "????";
    }
    // Reads the block; the name the block leaves on the stack is checked and popped.
    void read(const std::string& block) {
        deck(block);
        // The checks expect -1, 0 or 1, so 99 exposes a reader that never sets nbreit.
        int nbreit = 99;
        IN1_KWRVZOQ(nbreit);
        nbreit_ = nbreit;
        // A failing ASSERT leaves only read(), not the calling test, so the name then stays on the
        // stack and the test's own checks still run.
        ASSERT_EQ(Mod_TracErr.nsub, 1);
        EXPECT_EQ(Mod_TracErr.labsub[1], fit_name("in1_kwrvzoq"));
        DEBUG_SUBNAM(false, "in1_kwrvzoq");
    }
    // Columns 77 to 79 carry the energy option and column 80 a blank or a point, for example "krv
    // " or "krv." for a point nucleus.
    std::string title_end() const { return listing_state.title.substr(76); }
    int nbreit_ = 99;
};

// A whole block for neon: the given energy-option, Breit and operator records and the tail.
std::string block(const std::string& options, const std::string& breit, const std::string& op,
                  const std::string& tail = "    n n :\n    n\n    n\n    n\n") {
    // The opening answers are ":" for default options, "n" to keep the velocity of light and 10
    // for the nuclear charge. The default tail answers, record by record, the QED questions, own
    // grid, exotic particle and nucleus.
    return "    :\n    n\n    10\n" + options + breit + op + tail;
}
// The four answers set lcompute, lkeep, lunform and ldoscf in that order, here true, false, true,
// true.
const std::string kKrv = "    krv\n    y n y y\n";
// The answer after the keyword is the one for in-SCF vacuum polarisation, lvp_scf.
const std::string kNeg = "    neg\n    n\n";

// ---------------------------------------------------------------------------------------------

TEST_F(CaseInput1, NeonGroundStateDefaults) {
    read(block(kKrv, kNeg, "    ener\n"));
    const run_options_t& ro = run_options;
    // EXPECT_EQ on doubles asks for identical values, so even a rounding difference in how alpha
    // is formed would fail.
    EXPECT_EQ(solver_state.alpha, kAlpha);
    EXPECT_EQ(nucleus_param.nz, 10);
    EXPECT_EQ(nucleus_param.znuc, 10.0);
    EXPECT_EQ(ro.iener, 1);
    EXPECT_TRUE(ro.lcompute);
    EXPECT_FALSE(ro.lkeep);
    EXPECT_TRUE(ro.lunform);
    EXPECT_TRUE(ro.ldoscf);
    EXPECT_EQ(nbreit_, -1);
    EXPECT_FALSE(ro.lmag_scf || ro.lret_scf || ro.lbreit_ci || ro.lvp_scf || ro.lqed_opt);
    EXPECT_TRUE(ro.lkeep_scfw);
    EXPECT_FALSE(scf_misc.lret_tab);
    EXPECT_EQ(ro.nqed_r, 30);
    EXPECT_EQ(ro.nqed_tab, 30);
    EXPECT_EQ(ro.ispl_ci, 0);
    EXPECT_EQ(operator_sel.ivexpe, 0);
    EXPECT_EQ(state_pair.nlev, 1);
    // The tail answers "n" to the own-grid question, so these are the built-in step, linear
    // coefficient and tolerance that the own-grid cases below replace.
    EXPECT_EQ(grid_param.hmesh, 0.05);
    EXPECT_EQ(grid_param.bmesh, 0.1);
    EXPECT_EQ(grid_param.tmesh, 1e-12);
    EXPECT_EQ(nucleus_param.iparti, -1);
    EXPECT_FALSE(ro.multi_orbset);
    EXPECT_EQ(nucleus_param.nuc, 41);  // default neon nucleus: extended
    // The point nucleus is marked in column 80, so the blank there goes together with the extended
    // nucleus above.
    EXPECT_EQ(title_end(), "krv ");
    EXPECT_EQ(listing_state.title.substr(0, 76), std::string(76, 'T'));
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_EQ(Mod_TracErr.track_alloc, 1);  // "lsqnur", counted from this case on
    EXPECT_EQ(Mod_CfgList.lsqnur.size(), maxorb);
}

// Each case is a deck and the values it must give; the answers after the tested ones are part
// of the deck, so a reader that takes one answer too many or too few stops the block.
TEST_F(CaseInput1, OptionsAndOperators) {
    // The check gets nbreit as an argument because the reader returns it through its parameter,
    // while the other results sit in global records.
    struct Case {
        const char* name;
        std::string deck;
        std::function<void(int nbreit)> check;
    };
    // References, not copies: the lambdas run after each later read and must see the values of
    // that deck.
    const run_options_t& ro = run_options;
    const operator_sel_t& op = operator_sel;
    // Alpha is 1/c in atomic units, so the answer "y 2" in the first case, which doubles c, halves
    // it. The second case shows that keywords are accepted in capitals and longer than four
    // letters, ENERGY giving the same operator 0 as "ener".
    const std::vector<Case> cases = {
        {"velocity of light doubled", "    :\n    y 2\n    10\n" + kKrv + kNeg +
             "    ener\n    n n :\n    n\n    n\n    n\n",
         [](int) { EXPECT_EQ(solver_state.alpha, kAlpha / 2); }},
        {"nz= prefix, capitals in keywords", "    :\n    n\n    nz=10\n    KRV\n    y y n y\n"
             "    NEG\n    n\n    ENERGY\n    n n :\n    n\n    n\n    n\n",
         [&](int nb) {
             EXPECT_EQ(nucleus_param.nz, 10);
             EXPECT_EQ(nb, -1);
             EXPECT_EQ(op.ivexpe, 0);
             EXPECT_TRUE(ro.lkeep);
             EXPECT_FALSE(ro.lunform);
         }},
        {"ful y y asks no diagonalisation", block(kKrv, "    ful\n    y y\n    y\n", "    ener\n"),
         [&](int nb) {
             // With magnetic and retardation both answered y, the keyword takes no more answers:
             // lbreit_ci is false and lkeep_scfw true without being asked. The y on the next
             // record then belongs to the vacuum polarisation.
             EXPECT_EQ(nb, 1);
             EXPECT_TRUE(ro.lmag_scf && ro.lret_scf);
             EXPECT_FALSE(ro.lbreit_ci);
             EXPECT_TRUE(ro.lkeep_scfw);
             EXPECT_TRUE(ro.lvp_scf);
         }},
        {"ful y n: diagonalisation kept", block(kKrv, "    ful\n    y n y y\n    n\n", "    ener\n"),
         [&](int) {
             // Answers y n y y go to lmag_scf, lret_scf, lbreit_ci and lkeep_scfw. Refusing
             // retardation is what brings up the last two questions.
             EXPECT_TRUE(ro.lmag_scf);
             EXPECT_FALSE(ro.lret_scf);
             EXPECT_TRUE(ro.lbreit_ci);
             EXPECT_TRUE(ro.lkeep_scfw);
         }},
        {"ave n y n", block(kKrv, "    ave\n    n y n\n    n\n", "    ener\n"),
         [&](int nb) {
             // After n for the magnetic part retardation is not asked, so the three answers n y n
             // stand for lmag_scf, lbreit_ci and lkeep_scfw.
             EXPECT_EQ(nb, 0);
             EXPECT_FALSE(ro.lmag_scf || ro.lret_scf);
             EXPECT_TRUE(ro.lbreit_ci);
             EXPECT_FALSE(ro.lkeep_scfw);
         }},
        {"eal reads no file answers", block("    eal\n", kNeg, "    ener\n"),
         [&](int) {
             EXPECT_EQ(ro.iener, 2);
             EXPECT_TRUE(ro.ldoscf);
             EXPECT_FALSE(ro.lcompute || ro.lkeep || ro.lunform);  // kept from before
         }},
        {"rci reads the B-spline answer", block("    rci\n    y y y y y\n", kNeg, "    ener\n"),
         [&](int) {
             // This option takes five answers where krv takes four; the fifth is the B-spline one
             // and turns ispl_ci from 0 to 1.
             EXPECT_EQ(ro.iener, 3);
             EXPECT_EQ(ro.ispl_ci, 1);
         }},
        {"hype, n: two states", block(kKrv, kNeg, "    hype 2 3 -0.25 n\n    y\n"),
         [&](int) {
             // The fields are multipole 2, nuclear spin 3, moment -0.25 and the one-state flag.
             // Flag n gives two states, and only then does the relaxation record follow; the next
             // case answers y and has no such record.
             EXPECT_EQ(op.ivexpe, 3);
             EXPECT_EQ(op.mulpol, 2);
             EXPECT_EQ(op.ispin_nuc, 3);
             EXPECT_EQ(op.xmom_nuc, -0.25);
             EXPECT_EQ(state_pair.nlev, 2);
             EXPECT_TRUE(op.opt_relax);
         }},
        {"hype, y: one state", block(kKrv, kNeg, "    hype 1 1 2.79 y\n"),
         [&](int) {
             EXPECT_EQ(op.mulpol, 1);
             EXPECT_EQ(state_pair.nlev, 1);
         }},
        {"gm2p", block(kKrv, kNeg, "    gm2p 1 2.79 y\n"),
         [&](int) {
             EXPECT_EQ(op.ivexpe, 7);
             EXPECT_EQ(op.mulpol, 1);
             EXPECT_EQ(state_pair.nlev, 1);
         }},
        {"elec with energy and offset", block(kKrv, kNeg, "    elec 2\n    n 2 ev\n    y 0.25\n    n\n"),
         [&](int) {
             // "n 2 ev" declines the computed transition energy and gives 2 eV, which is stored in
             // hartree as 2 x 0.0367493 = 0.0734986. The records after it are the offset and the
             // relaxation answer.
             EXPECT_EQ(op.ivexpe, 1);
             EXPECT_EQ(op.mulpol, 2);
             EXPECT_EQ(state_pair.nlev, 2);
             EXPECT_FALSE(op.use_etheo);
             EXPECT_EQ(op.etrans, 2 * 0.036749324533634074);
             EXPECT_TRUE(op.opt_offset);
             EXPECT_EQ(op.offset, 0.25);
             EXPECT_FALSE(op.opt_relax);
         }},
        {"magn without offset", block(kKrv, kNeg, "    magn 1\n    y\n    n\n    y\n"),
         [&](int) {
             // Answering y takes the computed transition energy, so no number or unit follows; the
             // declined offset must leave 0.
             EXPECT_EQ(op.ivexpe, 2);
             EXPECT_TRUE(op.use_etheo);
             EXPECT_FALSE(op.opt_offset);
             EXPECT_EQ(op.offset, 0.0);
         }},
        {"star", block(kKrv, kNeg, "    star\n    y\n    y\n"),
         [&](int) {
             EXPECT_EQ(op.ivexpe, 5);
             EXPECT_EQ(op.mulpol, 1);
             EXPECT_EQ(state_pair.nlev, 2);
         }},
        {"land: one state", block(kKrv, kNeg, "    land\n"),
         [&](int) {
             EXPECT_EQ(op.ivexpe, 9);
             EXPECT_EQ(op.mulpol, 1);
             EXPECT_EQ(state_pair.nlev, 1);
         }},
        {"shak: two states, no energy", block(kKrv, kNeg, "    shak\n    y\n"),
         [&](int) {
             // The single answer is for relaxation: this operator has two states but no energy
             // question, unlike "schi" below with its two records.
             EXPECT_EQ(op.ivexpe, 14);
             EXPECT_EQ(state_pair.nlev, 2);
         }},
        {"schi", block(kKrv, kNeg, "    schi\n    y\n    y\n"),
         [&](int) {
             EXPECT_EQ(op.ivexpe, 16);
             EXPECT_EQ(op.mulpol, 1);
         }},
        {"scal with n: counted, input goes on", block(kKrv, kNeg, "    scal\n    n\n"),
         [&](int) {
             // A relaxation answer of n is only counted in nerr. The block still has to read its
             // remaining records, which the end-of-deck check in the loop confirms.
             EXPECT_EQ(op.ivexpe, 6);
             EXPECT_EQ(op.mulpol, 0);
             EXPECT_EQ(Mod_TracErr.nerr, 1);
             EXPECT_TRUE(has_line(" opt_relax should rather be y when computing scalar product"));
         }},
        {"QED radius, own grid", block(kKrv, kNeg, "    ener\n", "    y y 40\n    y 0.04 0.02 0.2 24\n    n\n    n\n"),
         [&](int) {
             // The own-grid fields are step, first radius, linear coefficient and number of QED
             // table points, here 0.04, 0.02, 0.2 and 24. The 40 on the QED record goes to nqed_r
             // and is independent of that 24.
             EXPECT_TRUE(scf_misc.lret_tab);
             EXPECT_TRUE(ro.lqed_opt);
             EXPECT_EQ(ro.nqed_r, 40);
             EXPECT_EQ(grid_param.hmesh, 0.04);
             EXPECT_EQ(grid_param.bmesh, 0.2);
             EXPECT_EQ(ro.nqed_tab, 24);
         }},
        {"own grid, h only", block(kKrv, kNeg, "    ener\n", "    n n :\n    y 0.04 :\n    n\n    n\n"),
         [&](int) {
             // The ":" closes the record after the step, so the linear coefficient and the table
             // size keep their defaults 0.1 and 30.
             EXPECT_EQ(grid_param.hmesh, 0.04);
             EXPECT_EQ(grid_param.bmesh, 0.1);
             EXPECT_EQ(ro.nqed_tab, 30);
         }},
        {"muon", block(kKrv, kNeg, "    ener\n", "    n n :\n    n\n    y muon\n    n\n"),
         [&](int) {
             EXPECT_TRUE(ro.multi_orbset);
             EXPECT_EQ(nucleus_param.iparti, 1);
             EXPECT_EQ(exo_opts.name, "muon");
             EXPECT_EQ(exo_opts.ispin2, 1);
         }},
        {"kaon", block(kKrv, kNeg, "    ener\n", "    n n :\n    n\n    y kaons\n    n\n"),
         [&](int) {
             // The deck says "kaons" but the stored name is "kaon", so later comparisons must use
             // the four-letter form. Spin zero is held as ispin2 = 0, where the muon has 1.
             EXPECT_EQ(nucleus_param.iparti, 3);
             EXPECT_EQ(exo_opts.name, "kaon");
             EXPECT_EQ(exo_opts.ispin2, 0);
         }},
        {"muon as the nucleus: point", block(kKrv, kNeg, "    ener\n", "    n n :\n    n\n    n\n    y 0 muon :\n"),
         [&](int) {
             // The particle is given on the nucleus record here, not on the exotic-particle
             // record, and the result is nuc = 1 with the point in column 80.
             EXPECT_EQ(nucleus_param.nuc, 1);
             EXPECT_EQ(listing_state.title.substr(76), "krv.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp before the body, so each pass closes that state first
        // and opens a new one; the last one is closed by the framework.
        TearDown();
        SetUp();
        read(c.deck);
        c.check(nbreit_);
        // Every case reads its block to the end: the deck is used up.
        int at_end = 0, nlen = 0;
        // One more field is requested and must throw RunStop. If a record was left unread no
        // exception comes, and the message shows the field that was found.
        EXPECT_THROW(FIN_CH(at_end, 1, nlen), RunStop) << current_field();
    }
}

// A photon energy in each unit: the quoted conversion factors, and " en_photon" lines on unit 6
// for a wavelength in nm.
TEST_F(CaseInput1, EnergyUnits) {
    struct Case {
        const char* field;
        double hartree;
    };
    // A wavelength goes through eV first: 500 nm is 2.4796838 eV, times 0.0367493245 gives
    // 0.0911267 hartree. 5000 angstrom is the same length and must give the identical double.
    const std::vector<Case> cases = {
        {"0.5 au", 0.5},
        {"1 ev", 0.036749324533634074},
        {"1 cm", 4.556335252760388e-06},
        {"1 MHz", 1.5198298472643934e-10},
        {"500 nm", 0.09112670505520774},
        {"5000 angstrom", 0.09112670505520774},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TearDown();
        SetUp();
        read(block(kKrv, kNeg, "    phot " + std::string(c.field) + "\n    y\n    y\n"));
        EXPECT_EQ(operator_sel.en_photon, c.hartree);
        EXPECT_EQ(operator_sel.ivexpe, 11);
        EXPECT_EQ(state_pair.nlev, 2);
        // Collects the listing lines that begin with the variable name, so that units which should
        // print nothing can be checked as well as nm, which prints the eV value and then the
        // hartree value.
        std::vector<std::string> conv;
        for (const auto& l : listing_lines())
            if (l.rfind(" en_photon", 0) == 0) conv.push_back(l);
        if (std::string(c.field) == "500 nm")
            EXPECT_EQ(conv, (std::vector<std::string>{" en_photon   2.4796838094753517     ",
                                                      " en_photon   9.1126705055207743E-002"}));
        else
            EXPECT_TRUE(conv.empty());
    }
    // A given transition energy in nm is printed under its own name.
    TearDown();
    SetUp();
    read(block(kKrv, kNeg, "    auge\n    n 500 nm\n    y\n"));
    EXPECT_EQ(operator_sel.etrans, 0.09112670505520774);
    EXPECT_TRUE(has_line(" etrans   9.1126705055207743E-002"));

    // The factors agree with the hartree in eV and in cm^-1 (CODATA 2002: 27.2113845 eV,
    // 219474.6313705 cm^-1).
    EXPECT_NEAR(27.2113845 * 0.036749324533634074, 1.0, 1e-12);
    // Both products multiply a hartree expressed in the unit by the unit expressed in hartree, so
    // they must come to 1.
    EXPECT_NEAR(219474.6313705 * 4.556335252760388e-06, 1.0, 1e-12);
}

// In-SCF vacuum polarisation: refused for a point nucleus while the nucleus is read; for an
// extended nucleus the potential builder adds the Uehling potential, which is attractive and of
// short range (a few reduced Compton wavelengths of the electron).
TEST_F(CaseInput1, VacuumPolarisationInsideScf) {
    // The reader is called directly because the checks in read() need a normal return. The vacuum
    // polarisation is asked for before the nucleus record is reached, so the conflict shows only
    // there.
    KRV_EXPECT_FATAL([&] {
        deck(block(kKrv, "    neg\n    y\n", "    ener\n", "    n n :\n    n\n    n\n    y 0 muon :\n"));
        int nbreit = 0;
        IN1_KWRVZOQ(nbreit);
    }());
    EXPECT_TRUE(has_line("  Cannot compute self-consist. vac. pol. for point nucleus")) << listing_text();

    TearDown();
    SetUp();
    read(block(kKrv, "    neg\n    y\n", "    ener\n"));
    ASSERT_TRUE(run_options.lvp_scf);
    NUCPOT_BLD(nucleus_param.znuc);
    // Held as an object of its own, while bare below is a reference: the second NUCPOT_BLD builds
    // into the same vnuc, and the strict comparisons would fail if both names showed that second
    // result.
    const FArray<double, 1> with_vp = Mod_RadMesh.vnuc;
    // The flag is consulted when the potential is built, so clearing it and building again gives
    // the bare potential without another deck.
    run_options.lvp_scf = false;
    NUCPOT_BLD(nucleus_param.znuc);
    const FArray<double, 1>& bare = Mod_RadMesh.vnuc;
    // An attractive addition makes the potential lower, hence less-than at the first point and at
    // point 41.
    EXPECT_LT(with_vp(1), bare(1));
    EXPECT_LT(with_vp(41), bare(41));
    const int last = grid_param.npts;
    // The last radius must be far outside the range of the Uehling term, otherwise agreement to a
    // relative 1e-12 on the next line could not be expected.
    EXPECT_GT(Mod_RadMesh.r(last), 100.0);
    EXPECT_NEAR(with_vp(last), bare(last), 1e-12 * std::fabs(bare(last)));
}

// Own-grid values that cannot make a grid stop the run with the value named, before any grid is
// built (a zero or negative step would give equal or decreasing radii and run on silently).
TEST_F(CaseInput1, OwnGridValuesThatMakeNoGrid) {
    struct Case {
        const char* grid;
        const char* value_line;
        const char* message;
    };
    // Fields come in the order step, first radius, linear coefficient. In each deck the fields
    // before the bad one are valid, so the report can only concern the last number. Zero is
    // refused for the step and the first radius, but only a negative value for the coefficient.
    const std::vector<Case> cases = {
        {"    y 0 :", " 0.0000000000D+00 was the value of the double precision variable hmesh",
         "  The step of the radial grid must be > 0"},
        {"    y -0.05 :", "-0.5000000000D-01 was the value of the double precision variable hmesh",
         "  The step of the radial grid must be > 0"},
        {"    y 0.05 0 :", " 0.0000000000D+00 was the value of the double precision variable r(1)",
         "  The first radius of the radial grid must be > 0"},
        {"    y 0.05 -0.01 :",
         "-0.1000000000D-01 was the value of the double precision variable r(1)",
         "  The first radius of the radial grid must be > 0"},
        {"    y 0.05 0.01 -0.1 :",
         "-0.1000000000D+00 was the value of the double precision variable bmesh",
         "  The linear coefficient of the radial grid must not be negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        TearDown();
        SetUp();
        KRV_EXPECT_FATAL([&] {
            deck(block(kKrv, kNeg, "    ener\n",
                       "    n n :\n" + std::string(c.grid) + "\n    n\n    n\n"));
            int nbreit = 0;
            IN1_KWRVZOQ(nbreit);
        }());
        EXPECT_TRUE(has_line(c.value_line)) << listing_text();
        EXPECT_TRUE(has_line(c.message)) << listing_text();
    }
    // b = 0 is a purely exponential grid and is accepted.
    TearDown();
    SetUp();
    read(block(kKrv, kNeg, "    ener\n", "    n n :\n    y 0.05 0.01 0 :\n    n\n    n\n"));
    EXPECT_EQ(grid_param.bmesh, 0.0);
    // Without the linear term neighbouring radii differ by the constant factor exp(h), here
    // exp(0.05) = 1.05127.
    EXPECT_NEAR(Mod_RadMesh.r(2) / Mod_RadMesh.r(1), std::exp(0.05), 1e-12);
}

}  // namespace
}  // namespace krv
