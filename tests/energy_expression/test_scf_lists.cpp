// Mixing-coefficient input and the SCF lists read from hand-written energy-expression files,
// and the cursors over those lists.
#include <gtest/gtest.h>

#include "Prg_GenUtils/timers.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/mod_orbsort.h"
#include "tests/energy_expression/scf_fixture.h"

namespace krv {
namespace {

using test::FileEntry;
using test::LevelOrb;

// Each test sets the level, writes an energy file for it and, where the mode needs one, a deck,
// and only then calls run(), which reads them. The manual clock goes in after the base set-up and
// comes out before the base tear-down.
class ScfLists : public test::ScfLevelTest {
protected:
    // The listing's CPU lines are compared: a clock tick inside a phase must not show.
    void SetUp() override {
        test::ScfLevelTest::SetUp();
        use_manual_cpu_clock();
    }
    void TearDown() override {
        set_cpu_clock(nullptr);
        test::ScfLevelTest::TearDown();
    }
    // He 1s 2p, 2J = 2: CSF 1 = 1s 2p*, CSF 2 = 1s 2p.
    void helium_1s2p() {
        // The last brace list of an orbital holds one occupation per CSF: 1s has one electron in
        // both, 2p* has its electron in CSF 1 and 2p in CSF 2.
        level({{"1s", 1, -1, {1, 1}}, {"2p*", 2, 1, {1, 0}}, {"2p", 2, -2, {0, 1}}});
    }
    std::vector<FileEntry> helium_entries() const {
        // The fields are kind, coefficient, the two CSFs, k and the four orbital slots. The G
        // entries are diagonal in the CSFs, while the R entry links CSF 1 with CSF 2, where 2p
        // replaces 2p*.
        return {{'g', -0.5, 1, 1, 1, {1, 2, 1, 2}},
                {'g', 0.25, 2, 2, 1, {1, 3, 1, 3}},
                {'r', 0.4714045208, 1, 2, 1, {1, 2, 1, 3}}};
    }
    // thr_ and fac_ go in by reference and keep their values between calls, so a test of a later
    // pass (first = false) has to clear them beforehand.
    void run(int icmul = 0, bool first = true) { INKWRV(thr_, fac_, icmul, first); }
    double thr_ = 0.0, fac_ = 0.0;
};

std::vector<int> orbitals(const cofcoul_rec& e) { return {e.o1, e.o2, e.o3, e.o4}; }

TEST_F(ScfLists, GivenCoefficientsAreNormalisedAndKeptForLaterPasses) {
    helium_1s2p();
    energy_file(helium_entries(), {}, {}, false);
    deck("    2 0.6 1 0.8 :\n");
    run(-1);
    EXPECT_DOUBLE_EQ(level_state.cw(1), 0.8);
    EXPECT_DOUBLE_EQ(level_state.cw(2), 0.6);
    const auto recs = scfin_records();
    ASSERT_EQ(recs.size(), 3u);
    // The pairs are kept in deck order, not CSF order, and a record with CSF -1 ends them. Each is
    // a 4-byte integer directly followed by an 8-byte real, 12 bytes in all; memcpy is used
    // because the real need not be aligned.
    const std::pair<int, double> want[3] = {{2, 0.6}, {1, 0.8}, {-1, 0.0}};
    for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(recs[r].size(), 12u);
        int32_t c = 0;
        double v = 0.0;
        std::memcpy(&c, recs[r].data(), 4);
        std::memcpy(&v, recs[r].data() + 4, 8);
        EXPECT_EQ(c, want[r].first);
        EXPECT_DOUBLE_EQ(v, want[r].second);  // as the deck's scanner reads 0.6
    }
    // A later pass reads them back from the SCF-input file, not from the deck (now empty).
    level_state.cw.fill(0.0);
    deck("");
    // The first pass has read through the energy file, so the second needs it back at the start.
    fio::rewind(io_units.iba_fil);
    run(-1, false);
    EXPECT_DOUBLE_EQ(level_state.cw(1), 0.8);
    EXPECT_DOUBLE_EQ(level_state.cw(2), 0.6);
}

TEST_F(ScfLists, ReplacementRuleIsOneRecordAndNotNormalised) {
    helium_1s2p();
    energy_file(helium_entries(), {}, {}, false);
    // Normalising would change a coefficient of 3.0, so finding it intact afterwards shows that
    // this mode leaves cw alone.
    level_state.cw(1) = 3.0;
    deck("    0.01 0.05\n");
    run(3);
    EXPECT_DOUBLE_EQ(thr_, 0.01);
    EXPECT_DOUBLE_EQ(fac_, 0.05);
    EXPECT_EQ(level_state.cw(1), 3.0);
    const auto recs = scfin_records();
    // Two reals and no closing record: 2 * 8 = 16 bytes, a size that cannot be taken for a 12-byte
    // coefficient pair.
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].size(), 16u);
    thr_ = fac_ = 0.0;
    fio::rewind(io_units.iba_fil);
    run(3, false);
    EXPECT_DOUBLE_EQ(thr_, 0.01);
    EXPECT_DOUBLE_EQ(fac_, 0.05);
}

TEST_F(ScfLists, StatisticalWeights) {
    // C 1s2 2s2 2p2 J = 0: CSF 1 (2p*)2 closed, weight 1; CSF 2 (2p)2, C(4,2) = 6.
    level({{"1s", 1, -1, {2, 2}}, {"2s", 2, -1, {2, 2}}, {"2p*", 2, 1, {2, 0}}, {"2p", 2, -2, {0, 2}}});
    energy_file({}, {}, {}, false);
    run(-3);
    EXPECT_NEAR(level_state.cw(1), 0.3779644730092272, 1e-15);
    EXPECT_NEAR(level_state.cw(2), 0.9258200997725514, 1e-15);
}

TEST_F(ScfLists, StatisticalWeightOfManyOpenSubshellsIsExact) {
    // Six half-filled 2j = 7 subshells: 70^6 = 1.18e11, beyond 32 bits; a second CSF of weight 1.
    std::vector<LevelOrb> orbs;
    // kappa = -4 gives 2j + 1 = 8 places; CSF 1 has 4 electrons in each subshell, and C(8,4) = 70.
    for (int n = 4; n <= 9; ++n) orbs.push_back({std::to_string(n) + "f", n, -4, {4, 8}});
    orbs.push_back({"9s", 9, -1, {0, 0}});
    // CSF 2 puts the same 24 electrons into three full subshells and leaves three empty. C(8,8) =
    // C(8,0) = 1, so its weight is 1.
    for (int i = 0; i < 6; ++i) orbs[i].occ[1] = (i < 3) ? 8 : 0;
    level(orbs);
    energy_file({}, {}, {}, false);
    run(-2);
    EXPECT_DOUBLE_EQ(level_state.cw(1) / level_state.cw(2), 343000.0);  // sqrt(70^6) = 70^3
}

TEST_F(ScfLists, StatisticalWeightOverflowIsFatal) {
    std::vector<LevelOrb> orbs;
    // kappa = -10 gives 20 places with 10 filled: C(20,10) = 184756, about 10^5.27. Sixty such
    // subshells multiply to about 10^316, beyond the largest double of about 1.8 * 10^308.
    for (int n = 1; n <= 60; ++n) orbs.push_back({std::to_string(n + 10) + "m", n + 10, -10, {10}});
    level(orbs);
    energy_file({}, {}, {}, false);
    KRV_EXPECT_FATAL(run(-2));
    EXPECT_TRUE(listing_has(" Statistical weight of this configuration overflows"));
}

TEST_F(ScfLists, ExcludedCsfHasNoCoefficientInEveryMode) {
    // Three CSFs, CSF 2 a Brillouin-excluded single excitation.
    for (int icmul : {-1, -3}) {
        SCOPED_TRACE(icmul);
        fresh();
        level({{"1s", 1, -1, {2, 1, 1}}, {"2s", 2, -1, {0, 1, 0}}, {"3s", 3, -1, {0, 0, 1}}}, {2});
        energy_file({}, {}, {}, false);
        deck("    1 0.6 2 0.5 3 0.8 :\n");
        run(icmul);
        EXPECT_EQ(level_state.cw(2), 0.0);
        const double w1 = icmul == -1 ? 0.6 : std::sqrt(1.0);
        // CSF 3 has one of two places filled in 1s and in 3s: weight 2 * 2 = 4, root 2. CSF 1 is
        // closed with weight 1. The norm leaves CSF 2 out, so sqrt(1 + 4) gives 0.447 and 0.894.
        const double w3 = icmul == -1 ? 0.8 : std::sqrt(2.0 * 2.0);
        const double s = std::sqrt(w1 * w1 + w3 * w3);
        EXPECT_NEAR(level_state.cw(1), w1 / s, 1e-15);
        EXPECT_NEAR(level_state.cw(3), w3 / s, 1e-15);
        // The line reports a coefficient that the deck gave, so it is absent with statistical
        // weights. Dropping the coefficient must not count as an error.
        EXPECT_EQ(has_line(" Mixing coefficient of configuration    2 dropped: a Brillouin single "
                           "excitation is not included in the SCF"),
                  icmul == -1);
        EXPECT_EQ(Mod_TracErr.nerr, 0);
    }
}

TEST_F(ScfLists, FormattedAndUnformattedListsAgree) {
    for (bool unf : {false, true}) {
        SCOPED_TRACE(unf);
        fresh();
        helium_1s2p();
        energy_file(helium_entries(), {}, {}, unf);
        run(0);
        const cofang_counts_t& n = cofang_counts;
        EXPECT_EQ(n.nb_fk, 0);
        EXPECT_EQ(n.nb_fkgk, 2);
        EXPECT_EQ(n.nb_rk, 1);
        EXPECT_EQ(n.nb_twoel, 3);
        EXPECT_EQ(n.nb_cofoei, 0);
        EXPECT_EQ(n.nbint, 3);
        EXPECT_EQ(n.nb_rk_lag, 1);
        const FArray<cofcoul_rec, 1>& l = Mod_CofAng.cofcoul;
        EXPECT_EQ(orbitals(l(1)), (std::vector<int>{1, 2, 0, 0}));
        EXPECT_EQ(orbitals(l(2)), (std::vector<int>{1, 3, 0, 0}));
        EXPECT_EQ(orbitals(l(3)), (std::vector<int>{1, 2, 1, 3}));
        EXPECT_EQ(l(3).icsf, 1);
        EXPECT_EQ(l(3).jcsf, 2);
        EXPECT_EQ(l(3).k, 1);
        // Ten digits after the point survive the text form (the deck reader forms digits times a
        // power of ten, so the last bit may differ).
        EXPECT_NEAR(l(3).coef, 0.4714045208, 1e-16);
        EXPECT_NEAR(l(1).coef, -0.5, 1e-16);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(Mod_ScfState.iorb_flag(i), 2);
        EXPECT_TRUE(listing_has(" CPU Time for reading/Decoding Coulomb Integrals from file was ")) << listing_text();
        EXPECT_EQ(Mod_CofAng.cofcoul_plain(3), l(3).coef);
    }
}

TEST_F(ScfLists, CanonicalOrbitalForms) {
    // Five orbitals; file slots (a, b, c, d) -> stored (o1, o2, o3, o4).
    struct Case {
        char tag;
        int slots[4];
        std::vector<int> want;
        int k, want_k;
    };
    // An R entry consists of the pairs (a,b) and (c,d). Each is put in ascending order, then the
    // pair with the smaller first number goes to the front. F keeps one orbital of each pair, G
    // and one-electron entries the two of the first pair, again ascending, with zeros in o3 and
    // o4: f 5,5,1,1 becomes 1,5.
    const Case cases[] = {
        {'r', {5, 3, 2, 4}, {2, 4, 3, 5}, 1, 1},  // pairs (3,5), (2,4) exchanged: 2 < 3
        {'r', {4, 4, 3, 4}, {3, 4, 4, 4}, 0, 0},
        {'r', {2, 1, 1, 3}, {1, 2, 1, 3}, 2, 2},  // equal lower numbers: no exchange
        {'g', {4, 2, 4, 2}, {2, 4, 0, 0}, 1, 1},
        {'g', {4, 2, 2, 4}, {2, 4, 0, 0}, 1, 1},
        {'f', {5, 5, 1, 1}, {1, 5, 0, 0}, 0, 0},
        {'o', {2, 1, 2, 1}, {1, 2, 0, 0}, -99, 0},
    };
    level({{"1s", 1, -1, {1}}, {"2s", 2, -1, {1}}, {"3s", 3, -1, {0}}, {"4s", 4, -1, {0}}, {"5s", 5, -1, {0}}});
    std::vector<FileEntry> coul;
    // The file's order: F, G, R, one-electron.
    for (char t : {'f', 'g', 'r', 'o'})
        for (const Case& c : cases)
            if (c.tag == t) coul.push_back({c.tag, 1.0, 1, 1, c.k, {c.slots[0], c.slots[1], c.slots[2], c.slots[3]}});
    for (bool unf : {false, true}) {
        SCOPED_TRACE(unf);
        energy_file(coul, {}, {}, unf);
        run(0);
        // Counts through the stored list from 1; the loops repeat the order in which coul was
        // filled, so entry and expected form stay in step.
        int at = 0;
        for (char t : {'f', 'g', 'r', 'o'})
            for (const Case& c : cases)
                if (c.tag == t) {
                    ++at;
                    EXPECT_EQ(orbitals(Mod_CofAng.cofcoul(at)), c.want) << c.tag << " entry " << at;
                    EXPECT_EQ(Mod_CofAng.cofcoul(at).k, c.want_k);
                }
    }
}

TEST_F(ScfLists, FileNumbersFollowTheCanonicalOrder) {
    // The file numbers 2p* and 2p the other way round: its orbital 2 is now orbital 3.  Labels
    // name the current orbitals, numbers go through the ordering's map.
    for (bool unf : {false, true}) {
        SCOPED_TRACE(unf);
        fresh();
        helium_1s2p();
        level_state.lorb_sorted = true;
        // The map sends a file number to the current one. It starts as the identity, so that
        // orbitals other than 2 and 3 keep their numbers.
        for (int i = 1; i <= maxorb; ++i) Mod_OrbSort.iorb_newpos(i) = i;
        Mod_OrbSort.iorb_newpos(2) = 3;
        Mod_OrbSort.iorb_newpos(3) = 2;
        const int slots[4] = {1, 3, 1, 2};  // current numbers
        FileEntry e{'r', 0.5, 1, 2, 1, {1, 3, 1, 2}};
        // The unformatted file holds numbers, so they are written in the file's own numbering: 5 -
        // 3 = 2 and 5 - 2 = 3 turn 1,3,1,2 into 1,2,1,3, which the map brings back. The text form
        // holds labels and needs no change.
        if (unf)
            for (int s = 0; s < 4; ++s) e.o[s] = slots[s] == 1 ? 1 : 5 - slots[s];
        energy_file({e}, {}, {}, unf);
        run(0);
        EXPECT_EQ(orbitals(Mod_CofAng.cofcoul(1)), (std::vector<int>{1, 3, 1, 2}));
    }
}

TEST_F(ScfLists, OrbitalFlagsOfRkEntries) {
    // C 1s2 2s2 2p2 2J = 4: the R entry (file slots 4,4,3,4) doubles the flags of 2p* and 2p.
    level({{"1s", 1, -1, {2, 2}}, {"2s", 2, -1, {2, 2}}, {"2p*", 2, 1, {1, 0}}, {"2p", 2, -2, {1, 2}}});
    energy_file({{'r', 0.3, 1, 2, 2, {4, 4, 3, 4}}}, {}, {}, false);
    run(0);
    EXPECT_EQ(orbitals(Mod_CofAng.cofcoul(1)), (std::vector<int>{3, 4, 4, 4}));
    // 1s and 2s are in no R entry, so their flags show -1 while the two 2p orbitals get 2.
    EXPECT_EQ(Mod_ScfState.iorb_flag(1), -1);
    EXPECT_EQ(Mod_ScfState.iorb_flag(2), -1);
    EXPECT_EQ(Mod_ScfState.iorb_flag(3), 2);
    EXPECT_EQ(Mod_ScfState.iorb_flag(4), 2);
}

TEST_F(ScfLists, ExtendedAverageLevelReadsNoList) {
    helium_1s2p();
    energy_file(helium_entries(), {{'m', 0.1, 1, 1, 1, {1, 2, 1, 2}, 0.2}}, {}, false);
    // The file has both Coulomb and magnetic entries and the Breit option is on, so the empty
    // lists must come from the level option iener = 2.
    run_options.iener = 2;
    run_options.nbreit = 1;
    run(-2);
    EXPECT_EQ(cofang_counts.nbint, 0);
    EXPECT_EQ(cofang_counts.nbmag_st, 0);
    EXPECT_FALSE(Mod_CofAng.cofcoul.allocated());
    EXPECT_FALSE(Mod_CofAng.cofbreit.allocated());
}

TEST_F(ScfLists, BreitBlocksOnlyWithTheFullOption) {
    const std::vector<FileEntry> mag = {{'m', 0.1, 2, 1, 1, {1, 2, 2, 1}, 0.2},
                                        {'m', 0.3, 1, 2, 0, {2, 1, 1, 3}, -0.4}};
    const std::vector<FileEntry> ret = {{'t', 0.7, 1, 1, 1, {3, 1, 1, 3}}};
    for (int nbreit : {-1, 0, 1}) {
        for (bool unf : {false, true}) {
            SCOPED_TRACE(nbreit * 10 + unf);
            fresh();
            helium_1s2p();
            energy_file(helium_entries(), mag, ret, unf);
            run_options.nbreit = nbreit;
            run(0);
            const bool full = nbreit > 0;
            EXPECT_EQ(cofang_counts.nbmag_st, full ? 2 : 0);
            EXPECT_EQ(cofang_counts.nb_cofret, full ? 1 : 0);
            bool line = false;
            for (const auto& l : listing_lines())
                line = line || l.find(" CPU Time for reading/decoding Magnetic Integrals from file was ") == 0;
            EXPECT_EQ(line, full);
            if (!full) continue;
            const cofbreit_rec& b = Mod_CofAng.cofbreit(1);
            // Given as 2,1 in the file, the CSFs are stored with the lower first. The orbital
            // slots 1,2,2,1 stay as they are: magnetic and retardation entries do not get the
            // canonical ordering of the Coulomb list.
            EXPECT_EQ(b.icsf, 1);
            EXPECT_EQ(b.jcsf, 2);
            EXPECT_EQ((std::vector<int>{b.a, b.b, b.c, b.d}), (std::vector<int>{1, 2, 2, 1}));
            EXPECT_NEAR(b.coef1, 0.1, 1e-16);
            EXPECT_NEAR(b.coef2, 0.2, 1e-16);
            EXPECT_NEAR(Mod_CofAng.cofbreit(2).coef2, -0.4, 1e-16);
            EXPECT_EQ(orbitals(Mod_CofAng.cofret(1)), (std::vector<int>{3, 1, 1, 3}));
            EXPECT_NEAR(Mod_CofAng.cofret(1).coef, 0.7, 1e-16);
        }
    }
}

TEST_F(ScfLists, UnresolvedLabelsAreCountedUntilTooMany) {
    for (int bad : {12, 13}) {
        SCOPED_TRACE(bad);
        fresh();
        helium_1s2p();
        std::vector<FileEntry> coul;
        // Orbital 2 stands in two slots of each of the seven entries, 14 in all, so twelve wrong
        // labels use up the first six entries and leave the seventh whole.
        for (int e = 0; e < 7; ++e) coul.push_back({'g', 0.1, 1, 1, 1, {1, 2, 1, 2}});
        energy_file(coul, {}, {}, false);
        // The file names an orbital "3d" the level does not have, bad times.
        fio::close(io_units.iba_fil);
        std::string text = dir_.read("level.f08");
        // The new label has four characters like the old, so the columns of the line do not move.
        // find starts from the front each time and takes the next label still unchanged.
        for (int b = 0; b < bad; ++b) text.replace(text.find(" 2p*"), 4, "  3d");
        dir_.write("level.f08", text);
        ASSERT_EQ(fio::open(io_units.iba_fil, file("level.f08"), fio::Status::Old), 0);
        if (bad == 12) {
            run(0);
            // Each unresolved label adds 2 to the count: 12 give 24 and reading goes on, while the
            // 13th ends the run.
            EXPECT_EQ(Mod_TracErr.nerr, 24);
            EXPECT_EQ(orbitals(Mod_CofAng.cofcoul(7)), (std::vector<int>{1, 2, 0, 0}));  // read on
        } else {
            KRV_EXPECT_FATAL(run(0));
            EXPECT_TRUE(listing_has(" Too many errors in reading Coulomb coefficients")) << listing_text();
        }
    }
}

// The fatal reports of bad input, each from a deck or a file that shows it.
TEST_F(ScfLists, BadInputIsFatal) {
    struct Case {
        int icmul;
        std::string deck;
        std::vector<FileEntry> coul, mag, ret;
        int iener;
        std::string message;
    };
    const std::vector<FileEntry> g = {{'g', 0.1, 1, 1, 1, {1, 2, 1, 2}}};
    // A deck with only "2 0.6" leaves CSF 1 undefined, and CSF 7 does not exist in a level of two.
    // The last three cases put a kind letter into a block where it does not belong.
    const Case cases[] = {
        {3, "    :\n", g, {}, {}, 1, " a threshold for mixing coefficient has not been provided"},
        {3, "    0.01 :\n", g, {}, {}, 1, " a replacement factor for mixing coefficient has not been provided"},
        {-1, "    2 0.6 :\n", g, {}, {}, 1, " Coefficient weight not defined in a KWRV or EAL calculation"},
        {-1, "    7 0.6 :\n", g, {}, {}, 1, " is not a configuration state function of this level"},
        {0, "", g, {}, {}, 3, " No coefficient weight has been defined in a RCI or EAL calculation"},
        {0, "", {{'x', 0.1, 1, 1, 1, {1, 2, 1, 2}}}, {}, {}, 1, " should be f, g, r or o when reading Coulomb integrals"},
        {0, "", g, {{'t', 0.1, 1, 1, 1, {1, 2, 1, 2}}}, {}, 1, " should be m when reading magnetic integrals"},
        {0, "", g, {}, {{'m', 0.1, 1, 1, 1, {1, 2, 1, 2}}}, 1, " should be t when reading retardation integrals"},
    };
    for (const Case& c : cases) {
        for (bool unf : {false, true}) {
            SCOPED_TRACE(c.message + (unf ? " unformatted" : " formatted"));
            fresh();
            helium_1s2p();
            energy_file(c.coul, c.mag, c.ret, unf);
            // With the option off the magnetic and retardation blocks would not be read, and their
            // wrong letters would not be reported.
            run_options.nbreit = 1;
            run_options.iener = c.iener;
            deck(c.deck);
            KRV_EXPECT_FATAL(run(c.icmul));
            bool found = false;
            for (const auto& l : listing_lines()) found = found || l.find(c.message) != std::string::npos;
            EXPECT_TRUE(found) << listing_text();
        }
    }
}

// ---- cursors -------------------------------------------------------------------------------

class Cursors : public ScfLists {
protected:
    void SetUp() override {
        ScfLists::SetUp();
        level({{"1s", 1, -1, {2}}, {"2s", 2, -1, {1}}, {"3s", 3, -1, {1}}, {"4s", 4, -1, {0}}, {"5s", 5, -1, {0}}});
        // Orbital 3 gets occupation 2 and orbital 4 none, so the cases cover both the division by
        // the occupation and the result 0 where there is nothing to divide by.
        Mod_OrbStore.wfpq(3).occup = 2.0;
        Mod_OrbStore.wfpq(4).occup = 0.0;
        // An F entry before the R block, three R entries of one integral, then another.
        energy_file({{'f', 9.0, 1, 1, 0, {1, 1, 2, 2}},
                     {'r', 0.2, 1, 2, 0, {1, 2, 3, 4}},
                     {'r', 0.3, 1, 3, 0, {1, 2, 3, 4}},
                     {'r', 0.5, 2, 3, 0, {1, 2, 3, 4}},
                     {'r', 0.8, 1, 2, 1, {1, 3, 2, 4}},
                     {'o', 0.6, 1, 2, -99, {1, 3, 1, 3}}},
                    {{'m', 0.4, 1, 2, 1, {1, 2, 3, 4}, 0.7}},
                    {{'t', 0.8, 1, 2, 1, {1, 2, 3, 4}}}, false);
        run_options.nbreit = 1;
        run(0);
    }
};

TEST_F(Cursors, EdgeCases) {
    struct Case {
        const char* what;
        char list;  // r CRKHDF, o COEHDF, m CRKBRE, t CRKRET
        int iorb, pos;
        double coef, coef2;
        int pos_after;
        std::vector<int> orbs;  // outputs (iorb, i2, i3, i4) after the call
        int slot;
    };
    // With iorb 0 equal integrals are summed, 0.2 + 0.3 + 0.5 = 1.0, and pos ends on the last of
    // them; -1 takes one entry and halves it, 0.2 / 2 = 0.1. A positive iorb divides by twice its
    // occupation, 0.8 / (2 * 2) = 0.2. Positions count from the first R entry, or the first
    // one-electron entry for COEHDF, not from the start of the list.
    const Case cases[] = {
        {"run of three", 'r', 0, 1, 1.0, 0, 3, {1, 2, 3, 4}, 0},
        {"single entry halved", 'r', -1, 1, 0.1, 0, 1, {1, 2, 3, 4}, 0},
        {"third slot", 't', 3, 1, 0.2, 0, 1, {3, 4, 1, 2}, 0},
        {"orbital without occupation", 't', 4, 1, 0.0, 0, 1, {4, 3, 1, 2}, 1},
        {"no match", 'r', 5, 4, 0.0, 0, 4, {5, -7, -7, -7}, 0},
        {"last R entry alone", 'r', 0, 4, 0.8, 0, 4, {1, 3, 2, 4}, 0},
        {"occupation 2", 'o', 3, 1, 0.15, 0, 1, {3, 1, -7, -7}, 0},
        {"magnetic mode 3", 'm', 3, 1, 0.1, 0.0, 1, {3, 4, 1, 2}, 0},
        {"magnetic run", 'm', 0, 1, 0.4, 0.7, 1, {1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double coef = -1.0, coef2 = -1.0;
        // Odd starting values show which outputs a call wrote: with no match the -7 must still be
        // there, while coef must have changed to 0.
        int o1 = c.iorb, o2 = -7, o3 = -7, o4 = -7, k = -1, pos = c.pos, slot = -1;
        switch (c.list) {
            case 'r': CRKHDF(coef, o1, o2, o3, o4, k, pos); break;
            case 'o': COEHDF(coef, o1, o2, pos); break;
            case 'm': CRKBRE(coef, coef2, o1, o2, o3, o4, k, pos, slot); break;
            default: CRKRET(coef, o1, o2, o3, o4, k, pos, slot); break;
        }
        EXPECT_NEAR(coef, c.coef, 1e-15);
        if (c.list == 'm') {
            EXPECT_NEAR(coef2, c.coef2, 1e-15);
        }
        EXPECT_EQ(pos, c.pos_after);
        std::vector<int> got = {o1, o2, o3, o4};
        got.resize(c.orbs.size());
        EXPECT_EQ(got, c.orbs);
        if (c.list == 'm' || c.list == 't') {
            EXPECT_EQ(slot, c.slot);
        }
    }
}

TEST_F(Cursors, SlotFlagAndOthersOfTheFourthSlot) {
    Mod_OrbStore.wfpq(4).occup = 1.0;
    double coef = 0.0;
    int o1 = 4, o2 = 0, o3 = 0, o4 = 0, k = 0, pos = 1, slot = -1;
    CRKRET(coef, o1, o2, o3, o4, k, pos, slot);
    // Orbital 4 is in the fourth slot: its partner 3 comes first, then the other pair 1,2, and
    // slot is 1. Orbital 3 of the same entry gives partner 4 and slot 0. The coefficient is 0.8 /
    // (2 * 1) = 0.4.
    EXPECT_EQ((std::vector<int>{o2, o3, o4}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(slot, 1);
    EXPECT_DOUBLE_EQ(coef, 0.4);
    o1 = 3;
    CRKRET(coef, o1, o2, o3, o4, k, pos, slot);
    EXPECT_EQ((std::vector<int>{o2, o3, o4}), (std::vector<int>{4, 1, 2}));
    EXPECT_EQ(slot, 0);
}

}  // namespace
}  // namespace krv
