// The second input block of a case, read from decks that hold only that block; the results of
// the first block (operator, multipole, particle kind, number of states) are set directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/run/case_input_2.h"
#include "tests/configurations/deck_fixture.h"

namespace krv {
namespace {

// Runs IN2_KWRVZOQ on decks holding only the second block and checks the configurations it lists,
// the angular momenta, parities and particle counts it stores, and the reports of decks it must
// refuse. The fixture's read() first plants what the first block would have left (operator,
// multipole, number of states), then hands over the deck; configuration_lines() and cfg_line()
// give the listed and the expected text. The particle kind is not planted by read(), so tests set
// nucleus_param.iparti themselves, after SetUp and before read().
class CaseInput2 : public testing::DeckTest {
protected:
    // The defaults describe a one-state energy run. Two-state decks must pass nlev = 2, because
    // the block takes the second particle count, configuration list and J record only then.
    void read(const std::string& block, int ivexpe = kOpEner, int nlev = 1, int mulpol = 0) {
        operator_sel.ivexpe = ivexpe;
        operator_sel.mulpol = mulpol;
        state_pair.nlev = nlev;
        // The charge stays 6 for all decks, even the one with 38 particles; the number of
        // particles comes from the deck.
        nucleus_param.nz = 6;
        deck(block);
        IN2_KWRVZOQ(Mod_CfgList.nconf_st(1), Mod_CfgList.nconf_st(2), Mod_CfgList.norcfg_st);
    }
    // " Configuration" lines of the listing, in order.
    std::vector<std::string> configuration_lines() {
        // Only lines starting with the word are taken, so indented continuation lines of a long
        // configuration are left out.
        std::vector<std::string> v;
        for (const auto& l : listing_lines())
            if (l.rfind(" Configuration", 0) == 0) v.push_back(l);
        return v;
    }
    // The number is right-aligned in five columns and the text padded to 60: for n = 12 three
    // blanks, "12", two blanks, then the text. The number must have at most five digits, and text
    // beyond 60 columns would be cut.
    static std::string cfg_line(int n, const std::string& text) {
        std::string t = text;
        t.resize(60, ' ');
        std::string num = std::to_string(n);
        return " Configuration" + std::string(5 - num.size(), ' ') + num + "  " + t;
    }
};

// Six particles and one reference configuration. The closing records are twice J, with ":" leaving
// the projection to its default, and the answer stored in iproj_op.
constexpr const char* kCarbonBuild =
    "    6\n    build\n    1s(2) 2s(2) 2p(2) :\nend\n    2s 3d\n    y\n    n\n    0 :\n    n\n";

TEST_F(CaseInput2, CarbonBuildPrintsSixteenConfigurations) {
    read(kCarbonBuild);
    // Order is part of the check, since the lines are compared with their running numbers. Each
    // entry holds six electrons, keeps 1s full and has even parity like the reference: (2s)1 (2p)1
    // (3s)1 (3p)1 has l values adding up to 2.
    const std::vector<std::string> want = {
        "(1s)2 (2s)2 (2p)2", "(1s)2 (2s)2 (2p)1 (3p)1", "(1s)2 (2s)1 (2p)2 (3s)1",
        "(1s)2 (2s)1 (2p)2 (3d)1", "(1s)2 (2s)2 (3s)2", "(1s)2 (2s)2 (3p)2",
        "(1s)2 (2s)2 (3s)1 (3d)1", "(1s)2 (2s)2 (3d)2", "(1s)2 (2s)1 (2p)1 (3s)1 (3p)1",
        "(1s)2 (2s)1 (2p)1 (3p)1 (3d)1", "(1s)2 (2p)4", "(1s)2 (2p)2 (3s)2", "(1s)2 (2p)3 (3p)1",
        "(1s)2 (2p)2 (3p)2", "(1s)2 (2p)2 (3s)1 (3d)1", "(1s)2 (2p)2 (3d)2"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < want.size(); ++i)
        lines.push_back(cfg_line(static_cast<int>(i) + 1, want[i]));
    EXPECT_EQ(configuration_lines(), lines);
    const auto all = listing_lines();
    std::size_t head = 0;
    while (head < all.size() && all[head] != " This calculation is based on the following LS configurations")
        ++head;
    // Guards the two index accesses below; if the heading is absent, head equals the size and the
    // test ends here.
    ASSERT_LT(head + 2, all.size());
    EXPECT_EQ(all[head + 1], "");
    EXPECT_EQ(all[head + 2], lines[0]);
    EXPECT_EQ(Mod_CfgList.nconf_st(1), 16);
    EXPECT_EQ(state_pair.nbeli, 6);
    EXPECT_EQ(state_pair.jjtoti, 0);
    EXPECT_EQ(state_pair.mjtoti, 0);
    // Parity is stored as 1 for even and 0 for odd; the 2p(1) deck further down gives 0.
    EXPECT_EQ(state_pair.ipar_state(1), 1);
    EXPECT_EQ(spl_options.iproj_op, 0);
    EXPECT_EQ(state_pair.nlev, 1);
}

TEST_F(CaseInput2, CarbonListsPrintsFourteen) {
    read("    6\n    lists\n    1s(2) 2s(2) 2p(2) :\nend\n    2s 2p\nend\n    3s 3p 3d\nend\n"
         "    y\n    n\n    0 :\n    y\n");
    // Two fewer than with "build": replacements here go from 2s 2p into 3s 3p 3d, so the
    // configurations that add electrons to 2p, (2p)4 and (2p)3 (3p)1, do not arise.
    EXPECT_EQ(configuration_lines().size(), 14u);
    EXPECT_EQ(spl_options.iproj_op, 1);
}

TEST_F(CaseInput2, NeonCoreGiven) {
    // The configuration record itself is empty; all ten electrons come from the "core ne" line and
    // are printed written out.
    read("    10\n    given\ncore ne\n    :\nend\n    0 :\n    n\n");
    EXPECT_EQ(configuration_lines(), std::vector<std::string>{cfg_line(1, "(1s)2 (2s)2 (2p)6")});
    EXPECT_EQ(state_pair.ipar_state(1), 1);
}

TEST_F(CaseInput2, LongConfigurationContinuesOnIndentedLines) {
    read("    20\n    given\n    1s(2) 2s(2) 2p(6) 3s(2) 3p(6) 4s(2) :\nend\n    0 :\n    n\n");
    const auto all = listing_lines();
    std::size_t i = 0;
    while (i < all.size() && all[i].rfind(" Configuration", 0) != 0) ++i;
    ASSERT_LT(i, all.size());
    EXPECT_EQ(all[i], cfg_line(1, "(1s)2 (2s)2 (2p)6 (3s)2 (3p)6 (4s)2"));
    // Nine items fill the 60 columns (the tenth would leave fewer than two free): the tenth
    // goes to a line indented by 20 blanks.
    SetUp();
    read("    38\n    given\n    1s(2) 2s(2) 2p(6) 3s(2) 3p(6) 3d(10) 4s(2) 4p(6) 4d(1) 5s(1) :\n"
         "end\n    0 :\n    n\n");
    const auto lines = listing_lines();
    i = 0;
    while (i < lines.size() && lines[i].rfind(" Configuration", 0) != 0) ++i;
    ASSERT_LT(i + 1, lines.size());
    // Nine items with their separating blanks take 54 columns. A blank and "(5s)1" would bring
    // that to exactly 60, which is why the tenth item moves on.
    EXPECT_EQ(lines[i],
              cfg_line(1, "(1s)2 (2s)2 (2p)6 (3s)2 (3p)6 (3d)10 (4s)2 (4p)6 (4d)1"));
    EXPECT_EQ(lines[i + 1], std::string(20, ' ') + "(5s)1" + std::string(55, ' '));
}

TEST_F(CaseInput2, LithiumE1TwoStates) {
    // The J records hold twice the values: "1 1" is J = 1/2, M = 1/2 and "3 1" is J = 3/2, M =
    // 1/2.
    read("    3\n    3\n    given\n    1s(2) 2s(1) :\nend\n    1s(2) 2p(1) :\nend\n"
         "    1 1\n    3 1\n    n\n",
         kOpElec, 2, 1);
    const auto all = listing_lines();
    const std::vector<std::string> cfg = configuration_lines();
    ASSERT_EQ(cfg.size(), 2u);
    EXPECT_EQ(cfg[0], cfg_line(1, "(1s)2 (2s)1"));
    // Numbering starts again at 1 for the final state, and each caption below stands after its
    // list, not before it.
    EXPECT_EQ(cfg[1], cfg_line(1, "(1s)2 (2p)1"));
    std::size_t i = 0;
    while (i < all.size() && all[i] != cfg[0]) ++i;
    ASSERT_LT(i + 4, all.size());
    EXPECT_EQ(all[i + 1], "");
    EXPECT_EQ(all[i + 2], " For the initial state and");
    EXPECT_EQ(all[i + 3], cfg[1]);
    EXPECT_EQ(all[i + 4], " For the final state");
    EXPECT_EQ(state_pair.ipar_state(1), 1);
    EXPECT_EQ(state_pair.ipar_state(2), 0);
    EXPECT_EQ(state_pair.jjtotf, 3);
    EXPECT_EQ(state_pair.mjtotf, 1);
    // The multipole order is doubled as well, so it can be compared directly with the doubled
    // angular momenta.
    EXPECT_EQ(operator_sel.mulpo2, 2);
    // (1/2 1 3/2; -1/2 0 1/2) = -1/sqrt(6)
    EXPECT_NEAR(operator_sel.phase3j, -0.4082482904638630, 1e-14);
}

TEST_F(CaseInput2, ProjectionDefaultsToJAndPhotonFinalState) {
    // With ":" in place of the projection, M takes the value of J, here 3 for 3/2. The final J
    // repeats the initial one because there is a single state.
    read("    1\n    given\n    2p(1) :\nend\n    3 :\n    n\n");
    EXPECT_EQ(state_pair.jjtoti, 3);
    EXPECT_EQ(state_pair.mjtoti, 3);
    EXPECT_EQ(state_pair.jjtotf, 3);
    EXPECT_EQ(state_pair.ipar_state(1), 0);

    SetUp();  // "phot": the final state has one particle less
    read("    2\n    1\n    given\n    1s(2) :\nend\n    1s(1) :\nend\n    0 :\n    1 :\n    n\n",
         kOpPhot, 2);
    EXPECT_EQ(state_pair.nlev, 2);
    EXPECT_EQ(state_pair.nbelf, 1);
    EXPECT_EQ(Mod_CfgList.nconf_st(2), 1);

    SetUp();  // ionisation of a one-particle system: one state
    read("    1\n    0\n    given\n    1s(1) :\nend\n    1 :\n    n\n", kOpPhot, 2);
    // The caller asked for two states, but none of the particles is left in the final one, so the
    // block lowers nlev to 1 and reads no second configuration or J.
    EXPECT_EQ(state_pair.nlev, 1);
    EXPECT_EQ(Mod_CfgList.nconf_st(2), 0);

    SetUp();  // a hadron reads the finite-size answer, a muon does not
    nucleus_param.iparti = 2;
    read("    1\n    given\n    1s@](1) :\nend\n    1 :\n    n\n    y\n");
    EXPECT_EQ(exo_opts.lpart_size, 1);
    SetUp();
    nucleus_param.iparti = 1;
    // Preset to 1 so that the 0 expected below proves that the block resets it for a muon and does
    // not merely leave it alone.
    exo_opts.lpart_size = 1;
    read("    1\n    given\n    1s@](1) :\nend\n    1 :\n    n\n");
    EXPECT_EQ(exo_opts.lpart_size, 0);
}

TEST_F(CaseInput2, BadBlocks) {
    // One deck with the planted first-block values it needs, and the listing lines that must
    // appear in the given order.
    struct Bad {
        std::string deck;
        int ivexpe, nlev, mulpol, iparti;
        std::vector<std::string> lines;
    };
    // The keyword stands only in front of the first state's list, so s2 adds a second state
    // without repeating it.
    const std::string s1 = "    given\n    1s(1) :\nend\n";
    const std::string s2 = "    1s(1) :\nend\n";
    // The J decks use doubled values. "3 2" fails because J = 3/2 cannot have M = 1, and "3 -5"
    // because M exceeds J. J = 0 to 0 cannot couple through multipole 1, and 1/2 to 5/2 differs by
    // 2, more than that multipole allows. Projections 3 and -3 give mq = 6, above the doubled
    // order 2. Particle counts must drop by one for kOpPhot but stay equal for kOpElec.
    const std::vector<Bad> bad = {
        {"    2\n    2\n    given\n", kOpPhot, 2, 0, -1,
         {"     " + std::string(11, ' ') + "2 was the value of the integer variable nbeli",
          " and " + std::string(11, ' ') + "2 was the value of the integer variable nbelf",
          "  Number of particles in initial and final states incoherent"}},
        {"    2\n    1\n    given\n", kOpElec, 2, 1, -1,
         {"  Number of particles in initial and final states incoherent"}},
        {"    1\n    gives\n", kOpEner, 1, 0, -1,
         {" gives was the value of the character variable loptcfg",
          " Unknown keyword to define list of confifugurations"}},
        {("    1\n" + s1 + "    3 2\n"), kOpEner, 1, 0, -1,
         {"  inconsistent value for projection of 1st J"}},
        {("    1\n" + s1 + "    3 -5\n"), kOpEner, 1, 0, -1,
         {"  inconsistent value for projection of 1st J"}},
        {("    1\n    1\n" + s1 + s2 + "    1 1\n    1 3\n"), kOpElec, 2, 1, -1,
         {"  inconsistent value for projection of 2nd J"}},
        {("    1\n    1\n" + s1 + s2 + "    0 :\n    0 :\n"), kOpElec, 2, 1, -1,
         {" For En/Mn or hfs error in the multipole order"}},
        {("    1\n    1\n" + s1 + s2 + "    1 :\n    5 :\n"), kOpElec, 2, 1, -1,
         {" For En/Mn or hfs error in the total angular momenta"}},
        {("    1\n    1\n" + s1 + s2 + "    3 3\n    3 -3\n"), kOpElec, 2, 1, -1,
         {std::string(11, ' ') + "6 was the value of the integer variable mq",
          "  mji-mjf larger than operator multipole order"}},
        {("    1\n    1\n" + s1 + s2 + "    1 :\n    3 :\n"), kOpScal, 2, 0, -1,
         {std::string(11, ' ') + "3 was the value of the integer variable jjtotf",
          "  not equal to jjtoti"}},
        {("    1\n" + s1 + "    1 :\n"), kOpGm2p, 1, 1, 1,
         {" magnetic g-2 must be used only for antiprotons or sigma"}},
        {"    1\n    build\n", kOpEner, 1, 0, -1,
         {" Building correlation configurations for 1 particle systems is input error"}},
        // Counts that no configuration of this program can hold, refused before they are used.
        {"    1000\n    given\n", kOpEner, 1, 0, -1,
         {"        1000 was the value of the integer variable nbeli",
          "  The number of particles must lie between 0 and 999"}},
        {"    1\n    -1\n    given\n", kOpElec, 2, 1, -1,
         {"          -1 was the value of the integer variable nbelf",
          "  The number of particles must lie between 0 and 999"}},
    };
    for (const Bad& b : bad) {
        SetUp();
        // Set after SetUp and before read(), which does not touch it; the g-2 case depends on the
        // value 1, a muon.
        nucleus_param.iparti = b.iparti;
        // The stop has to come from inside read(), and the listing is examined before TearDown
        // ends this deck's state.
        KRV_EXPECT_FATAL(read(b.deck, b.ivexpe, b.nlev, b.mulpol));
        expect_lines_in_order(b.lines);
        TearDown();
    }
}

}  // namespace
}  // namespace krv
