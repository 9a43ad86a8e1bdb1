// Configuration-list readers: given lists, built lists, and their input errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Prg_KWRVZOQ/configurations/cfg_read.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "tests/configurations/deck_fixture.h"

namespace krv {
namespace {

// Each test writes a small input deck, runs one of the three readers CFGREAD_GIV, CFGREAD_BLD or
// GET_2S on it, and checks the global tables the reader filled or the listing lines it left before
// stopping. The helpers given and build set the expected particle numbers, write the deck and then
// call the reader, in that order, because the reader takes both from global state. Results land in
// Mod_CfgList, Mod_ConfigParam and the counts n1 and n2, and text turns a stored configuration
// back into its printed form so that tests can compare plain strings. A test that reads more than
// one deck calls SetUp again in between, since the readers share those globals.
class CfgRead : public testing::DeckTest {
protected:
    // nbeli and nbelf are the particle numbers expected in states 1 and 2, with core and exotic
    // particles counted in: a neon core plus 3s(2) 3p(1) needs 13. With nlev = 1 one state is read
    // and n2 comes back as 0.
    void given(const std::string& text, int nbeli, int nbelf = 0, int nlev = 1) {
        state_pair.nbeli = nbeli;
        state_pair.nbelf = nbelf;
        deck(text);
        CFGREAD_GIV(Mod_CfgList.laborb_inp, Mod_CfgList.lsqnur, Mod_CfgList.norcfg_st, maxorb,
                    maxncf, Mod_CfgList.norb_inp, n1, n2, nlev);
    }
    // After the reference configuration the deck depends on iopt. kBuildFromBounds reads one
    // record with the first orbital to excite and the last orbital to fill. kBuildFromLists reads
    // two lists, each closed by end: orbitals to excite, then correlation orbitals. Both forms go
    // on with two y/n answers: the first is stored in keep_single_st, and a y to the second means
    // a list of added configurations follows.
    void build(const std::string& text, int iopt, int nbeli, int nbelf = 0, int nlev = 1) {
        state_pair.nbeli = nbeli;
        state_pair.nbelf = nbelf;
        deck(text);
        CFGREAD_BLD(Mod_CfgList.laborb_inp, Mod_CfgList.lsqnur, Mod_CfgList.norcfg_st, maxorb,
                    maxncf, Mod_CfgList.norb_inp, n1, n2, nlev, iopt);
    }
    // Configuration c of state s as the listing writes it (empty orbitals left out).
    std::string text(int c, int s = 1) {
        const int norb = Mod_CfgList.norb_inp;
        std::vector<int> occ(static_cast<std::size_t>(norb));
        for (int i = 1; i <= norb; ++i) {
            const int o = Mod_CfgList.norcfg_st(i, c, s);
            // The orbital table is shared by all configurations, so a configuration usually has
            // zeros in it. They are passed on as -1, and the printed form then has no entry for
            // them: 2p is absent from "(1s)2 (2s)2 (3s)2".
            occ[static_cast<std::size_t>(i - 1)] = o == 0 ? -1 : o;
        }
        std::string t;
        int istart = 0;
        SET_CF(std::span<const std::string>(Mod_CfgList.laborb_inp.data(), norb), occ, norb, istart,
               t, 200, 0);
        // Cuts the trailing blanks. For an all-blank string find_last_not_of gives npos, and npos
        // + 1 wraps to 0, so the result is an empty string.
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    // Configurations are numbered from 1 but the vector from 0, so texts(n)[10] is configuration
    // 11. The order is the stored one, which lets tests check the order of generation too.
    std::vector<std::string> texts(int n, int s = 1) {
        std::vector<std::string> v;
        for (int c = 1; c <= n; ++c) v.push_back(text(c, s));
        return v;
    }
    // -1 is not a possible count, so a reader that leaves one of these unset fails the comparison
    // instead of passing by chance.
    int n1 = -1, n2 = -1;
};

// "core ne" stands for 1s(2) 2s(2) 2p(6), ten particles in three orbitals, and the lone ":" closes
// a configuration that adds nothing to them. It still counts as one configuration.
TEST_F(CfgRead, NeonCoreAlone) {
    given("core ne\n    :\nend\n", 10);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 0);
    EXPECT_EQ(Mod_CfgList.norb_inp, 3);
    EXPECT_EQ(Mod_ConfigParam.ncore, 3);
    EXPECT_EQ(text(1), "(1s)2 (2s)2 (2p)6");
    EXPECT_EQ(Mod_CfgList.keep_single_st(1), 1);
    // Orbital 3 is the 2p of the neon core, so orbitals that come from a rare gas name must get
    // full quantum numbers just like typed ones: no set index, electron kind, spin 1/2.
    const lsqn_rec& r = Mod_CfgList.lsqnur(3);
    EXPECT_EQ(r.n, 2);
    EXPECT_EQ(r.l, 1);
    EXPECT_EQ(r.dif, 0);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.spin, 1);
}

TEST_F(CfgRead, CoreIsCopiedIntoEveryConfigurationOfBothStates) {
    // The core is typed once, for state 1, yet each configuration must add up to 13 = 10 + 3.
    // State 2 also spreads 3s(2) and 3d(1) over two records, so a record end alone does not close
    // a configuration.
    given("core ne\n    3s(2) 3p(1) :\n    3s(1) 3p(2) :\nend\n    3s(2)\n    3d(1) :\nend\n", 13, 13,
          2);
    EXPECT_EQ(n1, 2);
    EXPECT_EQ(n2, 1);
    EXPECT_EQ(texts(2), (std::vector<std::string>{"(1s)2 (2s)2 (2p)6 (3s)2 (3p)1",
                                                  "(1s)2 (2s)2 (2p)6 (3s)1 (3p)2"}));
    EXPECT_EQ(text(1, 2), "(1s)2 (2s)2 (2p)6 (3s)2 (3d)1");
    // Both states share one orbital table: 1s 2s 2p 3s 3p come from state 1, and the 3d first met
    // in state 2 is appended as number 6. Labels are stored in a fixed width of eight characters.
    EXPECT_EQ(Mod_CfgList.laborb_inp(6), "     3d ");
}

// A configuration closed by the end record gets the same checks and core copy as one closed
// by ":".
TEST_F(CfgRead, ConfigurationClosedByEndRecord) {
    given("core ne\n    3s(1) :\nend\n    3p(1)\nend\n", 11, 11, 2);
    EXPECT_EQ(n2, 1);
    EXPECT_EQ(text(1, 2), "(1s)2 (2s)2 (2p)6 (3p)1");
    // The second deck needs cleared tables, otherwise the orbitals and configurations of the first
    // would still be there.
    SetUp();
    // The last configuration has no ":", so its single particle is compared with the expected 2
    // when the end record closes it. Without that check a short final configuration would be
    // accepted.
    KRV_EXPECT_FATAL(given("    1s(2) :\n    1s(1)\nend\n", 2));
    EXPECT_TRUE(has_line("      The number of expected particle was set to  2")) << listing_text();
}

TEST_F(CfgRead, SetIndexAndExoticOrbitals) {
    nucleus_param.iparti = 3;  // kaon: spin 0
    // Four particles in each configuration: two in 1s, one exotic, one in 2p1]. The mark @] makes
    // an orbital exotic, and it takes its kind from iparti; the 1 in 2p1] is a set index, which
    // goes to dif and leaves the orbital an electron one.
    given("    1s(2) 1s@](1) 2p1](1) :\n    1s(2) 2s@](1) 2p1](1) :\nend\n", 4);
    EXPECT_EQ(n1, 2);
    EXPECT_EQ(Mod_CfgList.lsqnur(2).dif, kDifExotic);
    EXPECT_EQ(Mod_CfgList.lsqnur(2).kind, 3);
    EXPECT_EQ(Mod_CfgList.lsqnur(2).spin, 0);
    EXPECT_EQ(Mod_CfgList.lsqnur(3).dif, 1);
    EXPECT_EQ(Mod_CfgList.lsqnur(3).kind, 0);
    // Printing follows the orbital table, which is in order of first appearance: 1s, 1s@], 2p1],
    // 2s@]. So 2p1] comes before 2s@] here although the deck has them the other way round.
    EXPECT_EQ(text(2), "(1s)2 (2p1])1 (2s@])1");
}

TEST_F(CfgRead, SameLDifferentSetAllowedInDifferentConfigurations) {
    // 2p and 2p1] share n and l but belong to different sets. Within one configuration that pair
    // is an error, as a deck in BadGivenLists shows; here each stands in a configuration of its
    // own.
    given("    2p(3) :\n    2p1](3) :\nend\n", 3);
    EXPECT_EQ(n1, 2);
}

// Each bad list ends the run with its listing lines and message.
TEST_F(CfgRead, BadGivenLists) {
    // iparti is 1 for the decks with an exotic orbital and -1 for the rest. The texts in lines are
    // looked for in the listing in the order given.
    struct Bad {
        const char* deck;
        int nbeli;
        int iparti;
        std::vector<std::string> lines;
    };
    // Particle numbers often have to fit the deck so that the count check does not stop the run
    // before the rule under test. A neon core followed by a second 1s(2) is given 12 = 10 + 2,
    // which leaves the repeated orbital as the error.
    const std::vector<Bad> bad = {
        {"end\n", 2, -1, {" !!!!! For state # 1 !!!!!", "  None configuration has been defined"}},
        {"    1s(2) :\n    2s(2) :\n    1s(2) :\nend\n",
         2,
         -1,
         {" !!!!! For state # 1 the current configuration #      3 was already defined as "
          "configuration #      1 !!!!",
          " All configurations must be different"}},
        {"    1s(2) 2p(3) 2p1](1) :\nend\n",
         6,
         -1,
         {" !!!!! For state # 1 and configuration #     1",
          " the two orbitals      2p     2p1]  have same orbital number but will not be "
          "orthogona l!!!!!",
          " This is inconsistent for eigenstates of Angular Momenta"}},
        {"    1s(2) :\ncore ne\nend\n",
         2,
         -1,
         {" !!!!! For state # 1  and configuration     2 !!!!!",
          " Core orbitals must be defined first as part of the data for the 1st configuration "
          "of the 1st state"}},
        {"    1s(2)\ncore ne :\nend\n",
         10,
         -1,
         {" !!!!! For state # 1  and configuration     1 !!!!!",
          " Core orbitals must be defined first as part of the data for the 1st configuration "
          "of the 1st state"}},
        {"core ne\n    1s(2) :\nend\n",
         12,
         -1,
         {" !!!!! For state # 1  and configuration     1 !!!!!",
          "      1s  was the value of the character variable labw8",
          " This orbital is defined more than once in the same configuration"}},
        {"core ne\n    3s(1) :\n    1s(2) :\nend\n",
         11,
         -1,
         {"      1s  was the value of the character variable  labw8",
          " The above label defined the same orbital both as core and non-core"}},
        {"core 1s(2) 1s(2) :\nend\n",
         4,
         -1,
         {" !!!!! For state # 1  and configuration     1 !!!!!",
          " This orbital is defined more than once in the same configuration"}},
        {"core ne 2s(2) :\nend\n",
         12,
         -1,
         {" This orbital is defined more than once in the same configuration"}},
        {"    1s(2) 2s(2) 2s(1) :\nend\n",
         5,
         -1,
         {" This orbital is defined more than once in the same configuration"}},
        {"    1s(1) :\nend\n",
         2,
         -1,
         {" !!!!! For state # 1  and configuration     1 !!!!!",
          "      The number of expected particle was set to  2",
          std::string(11, ' ') + "1 was the value of the integer variable  nb_count",
          " The number of particle(s) (nb_count) is not what is expected"}},
        {"core ne\n    : :\nend\n",
         11,
         -1,
         {" The number of particle(s) (nb_count) is not what is expected"}},
        {"    1s(1) :\n    2s(1) :\nend\n",
         1,
         -1,
         {" !!!!! For state # 1 !!!!!", std::string(11, ' ') + "2 was the value of the integer variable nconf",
          " For a single particle the number of configurations must be one"}},
        {"    1s(2) 1s@](2) :\nend\n",
         4,
         1,
         {std::string(11, ' ') + "2 was the value of the integer variable  nb_exotic",
          " This version of the code works only with one exotic particle"}},
        {"    1s(2) 1s@](1) :\n    1s(2) 2s(1) :\nend\n",
         3,
         1,
         {" !!!!! For state # 1  and configuration     2 !!!!!",
          " Above Configuration has not the same number of exotic particles as the 1st one"}},
        {"    1s(2) 1s@](1) 2s@](1) :\nend\n",
         4,
         1,
         {" This version of the code works only with one exotic particle"}},
    };
    for (const Bad& b : bad) {
        // Every deck starts from fresh tables and a fresh listing. The framework also runs SetUp
        // before the test body and TearDown after it, so both must tolerate being called twice in
        // a row.
        SetUp();
        nucleus_param.iparti = b.iparti;
        KRV_EXPECT_FATAL(given(b.deck, b.nbeli));
        expect_lines_in_order(b.lines);
        EXPECT_TRUE(has_line(" FATAL ERROR JOB ENDED ????????????????????")) << b.deck;
        TearDown();
    }
}

TEST_F(CfgRead, TooManyOrbitalsAndConfigurations) {
    std::string d = "    1s(1)";
    // Labels without parentheses list an orbital with occupation zero, so the particle count stays
    // at 1 and the number of orbitals, 131, is what fails. The line break after every eighth n
    // keeps the records short.
    for (int n = 2; n <= 131; ++n) d += " " + std::to_string(n) + "s" + (n % 8 == 0 ? "\n   " : "");
    d += " :\nend\n";
    KRV_EXPECT_FATAL(given(d, 1));
    EXPECT_TRUE(has_line(" Too many orbitals (i.e. norb>maxorb)")) << listing_text();

    // 127 s orbitals give 127 * 128 / 2 = 8128 distinct two-particle configurations.
    SetUp();
    std::string many;
    int count = 0;
    // Pairs with i <= j are all different and hold two particles each, so neither the duplicate
    // check nor the particle count can end the run first. Both loops stop once count reaches
    // maxncf + 1, one configuration more than fits; this needs maxncf below 8128.
    for (int i = 1; i <= 127 && count <= maxncf; ++i)
        for (int j = i; j <= 127 && count <= maxncf; ++j, ++count)
            many += i == j ? "    " + std::to_string(i) + "s(2) :\n"
                           : "    " + std::to_string(i) + "s(1) " + std::to_string(j) + "s(1) :\n";
    many += "end\n";
    KRV_EXPECT_FATAL(given(many, 2));
    EXPECT_TRUE(has_line(" Too many configuration (i.e. nconf>maxncf)"));
    // Each configuration takes one record, so this record number shows that the run stopped at the
    // first configuration too many, before the end record was read.
    EXPECT_EQ(input_buffer.nrec_inp, maxncf + 1);
}

// Closed reference for six particles; the build tests append the excitation records to it.
constexpr const char* kCarbonReference = "    1s(2) 2s(2) 2p(2) :\nend\n";

// From 2s and 2p up to 3d the targets are 2p, 3s, 3p and 3d. The 16 results are the reference,
// three single and twelve double excitations, all of even parity: 2s to 3s stays, while 2s to 2p
// would give the odd (2s)1 (2p)3 and is missing. Two particles from 2s into 2p are even again and
// give (2p)4.
TEST_F(CfgRead, BuildFromBoundsCarbon) {
    build(std::string(kCarbonReference) + "    2s 3d\n    y\n    n\n", kBuildFromBounds, 6);
    ASSERT_EQ(n1, 16);
    EXPECT_EQ(texts(16), (std::vector<std::string>{
                             "(1s)2 (2s)2 (2p)2", "(1s)2 (2s)2 (2p)1 (3p)1",
                             "(1s)2 (2s)1 (2p)2 (3s)1", "(1s)2 (2s)1 (2p)2 (3d)1",
                             "(1s)2 (2s)2 (3s)2", "(1s)2 (2s)2 (3p)2", "(1s)2 (2s)2 (3s)1 (3d)1",
                             "(1s)2 (2s)2 (3d)2", "(1s)2 (2s)1 (2p)1 (3s)1 (3p)1",
                             "(1s)2 (2s)1 (2p)1 (3p)1 (3d)1", "(1s)2 (2p)4", "(1s)2 (2p)2 (3s)2",
                             "(1s)2 (2p)3 (3p)1", "(1s)2 (2p)2 (3p)2", "(1s)2 (2p)2 (3s)1 (3d)1",
                             "(1s)2 (2p)2 (3d)2"}));
    EXPECT_EQ(Mod_CfgList.norb_inp, 6);
    EXPECT_EQ(Mod_CfgList.keep_single_st(1), 1);
}

// The same excitations as with bounds, except that 2p is not among the correlation orbitals. That
// removes (2p)4 and (2p)3 (3p)1 and leaves 14 of the 16, which moves (2p)2 (3s)2 up to index 10.
TEST_F(CfgRead, BuildFromListsCarbon) {
    build(std::string(kCarbonReference) + "    2s 2p\nend\n    3d 3p 3s\nend\n    n\n    n\n",
          kBuildFromLists, 6);
    ASSERT_EQ(n1, 14);
    // The answer n is only recorded in the flag at this stage: single excitations such as the one
    // at index 1 are still in the list.
    EXPECT_EQ(Mod_CfgList.keep_single_st(1), 0);
    // Correlation orbitals are reordered by n and l, whatever order they were typed in.
    EXPECT_EQ(texts(14)[1], "(1s)2 (2s)2 (2p)1 (3p)1");
    EXPECT_EQ(texts(14)[13], "(1s)2 (2p)2 (3d)2");
    EXPECT_EQ(texts(14)[10], "(1s)2 (2p)2 (3s)2");
}

TEST_F(CfgRead, BuildNeverTargetsAFullOrbitalTwiceAndKeepsParity) {
    // 2p(5) leaves one hole: no double excitation puts two particles into 2p.
    build("    1s(2) 2s(2) 2p(5) :\nend\n    2s 2p\n    y\n    n\n", kBuildFromBounds, 9);
    // The reference has odd parity from its five 2p particles. Moving one 2s particle into the
    // hole would give an even (2p)6, and moving two would give (2p)7, so the reference alone
    // remains.
    const auto t = texts(n1);
    for (const auto& s : t) EXPECT_EQ(s.find("(2p)7"), std::string::npos) << s;
    // singles: 2s -> 2p changes parity and is not generated.
    EXPECT_EQ(n1, 1);
}

// An orbital that the reference lists empty is reused, not appended a second time.
TEST_F(CfgRead, ReferenceOrbitalWithZeroOccupationIsReused) {
    build("    1s(2) 2s(2) 3s :\nend\n    2s 3s\n    y\n    n\n", kBuildFromBounds, 4);
    EXPECT_EQ(Mod_CfgList.norb_inp, 4);  // 1s 2s 3s 2p
    // Targets are taken by n and l and not by table index, so (2p)2 comes before (3s)2 although 3s
    // is orbital 3 and 2p orbital 4. A 2p 3s pair would change parity and is left out.
    EXPECT_EQ(texts(n1), (std::vector<std::string>{"(1s)2 (2s)2", "(1s)2 (2s)1 (3s)1",
                                                   "(1s)2 (2p)2", "(1s)2 (3s)2"}));
    SetUp();
    build("    1s(2) 2s(2) 3s :\nend\n    2s\nend\n    3s 3p\nend\n    y\n    n\n",
          kBuildFromLists, 4);
    // 3s is found in the table and just 3p is appended, giving 1s 2s 3s 3p.
    EXPECT_EQ(Mod_CfgList.norb_inp, 4);
}

TEST_F(CfgRead, BuildTwoStatesAndAddedConfigurations) {
    // Each state brings its own reference, bounds and answers, and the core is typed for the first
    // one only. State 1 answers y twice, so a list with 3d(2), an orbital beyond its upper bound
    // 3p, follows before the reference of state 2. Added configurations are stored after the
    // generated ones.
    build("core ne\n    3s(2) :\nend\n    3s 3p\n    y\n    y\n    3d(2) :\nend\n"
          "    3s(1) 3p(1) :\nend\n    3s 3d\n    n\n    n\n",
          kBuildFromBounds, 12, 12, 2);
    // state 1: 3s2, 3s3p? no (parity), 3p2 ... plus the added 3d2
    EXPECT_EQ(texts(n1).front(), "(1s)2 (2s)2 (2p)6 (3s)2");
    EXPECT_EQ(texts(n1).back(), "(1s)2 (2s)2 (2p)6 (3d)2");
    EXPECT_EQ(text(1, 2), "(1s)2 (2s)2 (2p)6 (3s)1 (3p)1");
    EXPECT_EQ(Mod_CfgList.keep_single_st(1), 1);
    EXPECT_EQ(Mod_CfgList.keep_single_st(2), 0);
}

TEST_F(CfgRead, BadBuiltLists) {
    struct Bad {
        const char* deck;
        int iopt;
        int nbeli;
        std::vector<std::string> lines;
    };
    // Several decks end right after the faulty record, because the run stops before it would read
    // the y/n answers. The last deck gets through generation: reference, (2s)1 (3s)1, (2p)2 and
    // (3s)2 are numbers 1 to 4, so the added 1s(2) 3s(2) is number 5 and repeats number 4.
    const std::vector<Bad> bad = {
        {"    1s(1) :\nend\n", kBuildFromBounds, 1,
         {" Building correlation configurations for 1 particle systems is input error"}},
        {"    1s(2) :\n    1s(1) 2s(1) :\nend\n", kBuildFromBounds, 2,
         {" !!!!! For state # 1 !!!!!",
          " The reference state should be defined as a single configuration"}},
        {"    1s(2) 2s(2) 2p(2) :\nend\n    2s 2s\nend\n    3s\nend\n", kBuildFromLists, 6,
         {"      2s  was the value of the character variable lborb_wk",
          " This label for orbitals to be excited has already been used"}},
        {"    1s(2) 2s(2) 2p(2) :\nend\n    2s\nend\n    3s 3s\nend\n", kBuildFromLists, 6,
         {" This label for orbitals to be excited has already been used"}},
        {"core ne\n    3s(1) :\nend\n    2p 3d\n", kBuildFromBounds, 11,
         {" Excitations should not involve core orbitals"}},
        {"    1s(2) 2s :\nend\n    2s 3d\n", kBuildFromBounds, 2,
         {"      2s  was the value of the character variable lborb_deb",
          " This label was not found among occupied electronic orbitals"}},
        {"    1s(2) 2s :\nend\n    2s\nend\n    3s\nend\n", kBuildFromLists, 2,
         {"      2s  was the value of the character variable lborb_wk",
          " This label was not found among occupied electronic orbitals"}},
        {"core ne\n    3s(1) :\nend\n    2p\nend\n    3p\nend\n", kBuildFromLists, 11,
         {"      2p  was the value of the character variable lborb_wk",
          " Excitations should not involve core orbitals"}},
        {"    1s(2) 2s(2) :\nend\nend\n", kBuildFromBounds, 4,
         {" No initial orbital to start to build excitations"}},
        {"    1s(2) 2s(2) :\nend\n    1s\nend\n", kBuildFromBounds, 4,
         {" No orbital defined to build excitations"}},
        {"    1s(2) 2s(2) :\nend\n    1s 3d1]\n", kBuildFromBounds, 4,
         {" %dif flag of last orbital to build excitations is in error"}},
        {"    1s(2) 2s(2) :\nend\n    1s\nend\nend\n", kBuildFromLists, 4,
         {" List of orbitals to use for excitations is empty"}},
        {"    1s(2) 2s(2) :\nend\n    2s\nend\n    1s\nend\n", kBuildFromLists, 4,
         {" Correlation could not involve closed shells"}},
        {"    1s(2) 2s(2) :\nend\n    2s\nend\n    3p1]\nend\n", kBuildFromLists, 4,
         {" Correlation orbital must have same %dif flag as occupied orbitals"}},
        {"    1s(2) 2s(2) 2p1](1) :\nend\n", kBuildFromBounds, 5,
         {"  All orbitals of the reference state should have same %dif flag"}},
        {"    1s(2) 2s(2) :\nend\n    2s 3s\n    y\n    y\n    1s(2) 3s(2) :\nend\n",
         kBuildFromBounds, 4,
         {" !!!!! For state # 1 the current configuration #      5 was already defined as "
          "configuration #      4 !!!!",
          " All configurations must be different"}},
    };
    for (const Bad& b : bad) {
        SetUp();
        KRV_EXPECT_FATAL(build(b.deck, b.iopt, b.nbeli));
        expect_lines_in_order(b.lines);
        TearDown();
    }
}

// The older reader yields the same tables as the given-list reader, without kind and spin.
TEST_F(CfgRead, OlderTwoStateReaderMatchesGivenReader) {
    // All five configurations hold 13 particles with the core. The last one names the new orbital
    // 4f before the known 3s, so the typed order differs from the table order.
    const std::string d = "core ne\n    3s(2) 3p(1) :\n    3s(1) 3p(2) :\nend\n"
                          "    3s(2) 3d(1) :\n    3p(2) 3d(1) :\n    4f(1) 3s(2) :\nend\n";
    given(d, 13, 13, 2);
    // A full copy is needed, since GET_2S fills the same global that this result sits in.
    const Mod_CfgList_t want = Mod_CfgList;
    const int ncore = Mod_ConfigParam.ncore;
    const int w1 = n1, w2 = n2;
    SetUp();
    // For electron orbitals the given-list reader writes kind 0 and spin 1. Presetting 5 and 0
    // therefore shows whether GET_2S touches these fields: both values must still be there
    // afterwards.
    for (int i = 1; i <= maxorb; ++i) {
        Mod_CfgList.lsqnur(i).kind = 5;
        Mod_CfgList.lsqnur(i).spin = 0;
    }
    deck(d);
    GET_2S(Mod_CfgList.laborb_inp, Mod_CfgList.lsqnur, Mod_CfgList.norcfg_st, maxorb, maxncf,
           Mod_CfgList.norb_inp, n1, n2, 2);
    EXPECT_EQ(n1, w1);
    EXPECT_EQ(n2, w2);
    EXPECT_EQ(Mod_ConfigParam.ncore, ncore);
    ASSERT_EQ(Mod_CfgList.norb_inp, want.norb_inp);
    for (int i = 1; i <= want.norb_inp; ++i) {
        EXPECT_EQ(Mod_CfgList.laborb_inp(i), want.laborb_inp(i));
        EXPECT_EQ(Mod_CfgList.lsqnur(i).n, want.lsqnur(i).n);
        EXPECT_EQ(Mod_CfgList.lsqnur(i).l, want.lsqnur(i).l);
        EXPECT_EQ(Mod_CfgList.lsqnur(i).dif, want.lsqnur(i).dif);
        EXPECT_EQ(Mod_CfgList.lsqnur(i).kind, 5);
        EXPECT_EQ(Mod_CfgList.lsqnur(i).spin, 0);
    }
    // Compares the occupation tables of both states in one go, so an occupation stored for the
    // wrong orbital, configuration or state would show up.
    EXPECT_TRUE(Mod_CfgList.norcfg_st.storage() == want.norcfg_st.storage());
}

TEST_F(CfgRead, OlderReaderChecks) {
    deck("    1s(1) 1s(2) :\nend\n");  // a repeated orbital replaces the earlier occupation
    // The result is (1s)2, not a sum of three, and no error. CFGREAD_GIV ends the run on such a
    // repeat, so the two readers differ here.
    GET_2S(Mod_CfgList.laborb_inp, Mod_CfgList.lsqnur, Mod_CfgList.norcfg_st, maxorb, maxncf,
           Mod_CfgList.norb_inp, n1, n2, 1);
    EXPECT_EQ(text(1), "(1s)2");
    struct Bad {
        const char* deck;
        const char* line;
    };
    // There is no expected particle number in these cases: the first deck fails because its
    // configurations hold 2 and 1 particles, that is, by comparison with each other.
    for (const Bad& b :
         {Bad{"    1s(2) :\n    1s(1) :\nend\n",
              " Config. for the same state do not have the same number of e-"},
          Bad{"    1s(2) :\n    1s(2) :\nend\n", " All configurations must be different"},
          Bad{"    1s(1) 2s1](1) :\nend\n", " This is inconsistent for eigenstates of Angular Momenta"},
          Bad{"    1s(2) :\ncore ne :\nend\n", " Core orbitals must be defined first"},
          Bad{"core ne\n    3s(1) :\n    2s(2) 3s(1) :\nend\n",
              " The above label defined the same orbital both as core and non-core"}}) {
        SetUp();
        deck(b.deck);
        KRV_EXPECT_FATAL(GET_2S(Mod_CfgList.laborb_inp, Mod_CfgList.lsqnur, Mod_CfgList.norcfg_st,
                                maxorb, maxncf, Mod_CfgList.norb_inp, n1, n2, 1));
        EXPECT_TRUE(has_line(b.line)) << b.deck << listing_text();
        TearDown();
    }
}

TEST_F(CfgRead, MoreBadBuiltLists) {
    struct Bad {
        const char* deck;
        int iopt;
        int nbeli;
        int iparti;
        const char* line;
    };
    // The set covers bounds that leave no target (2s to 2s) or need more orbitals than the table
    // holds (1s to 17s), exotic orbitals in each of the three places where an electron is
    // required, an unknown letter (3j), l not below n (3f), a mode number that is neither build
    // option, and an answer other than y or n.
    const Bad bad[] = {
        {"    1s(2) 2s(2) :\nend\n    2s 2s\n", kBuildFromBounds, 4, -1,
         " No correlation orbitals can be defined"},
        {"    1s(2) :\nend\n    1s 17s\n", kBuildFromBounds, 2, -1,
         " Too many orbitals when adding empty orbitals"},
        {"    1s(2) 1s@](1) :\nend\n    1s@] 3d\n", kBuildFromBounds, 3, 1,
         " Initial orbital from which to start excitations is not for an electron"},
        {"    1s(2) 2s(2) :\nend\n    2s 3d@]\n", kBuildFromBounds, 4, 1,
         " Last orbital to build excitations is not for an electron"},
        {"    1s(2) 2s(1) 1s@](1) :\nend\n    2s\nend\n    1s@]\nend\n", kBuildFromLists, 4, 1,
         " Correlation Orbital is not for an electron"},
        {"core ne\n    3s(1) :\nend\n    3s\nend\n    2p\nend\n", kBuildFromLists, 11, -1,
         " Correlation should not involve core orbitals"},
        {"    1s(2) 2s(2) :\nend\n    2s\nend\n    3j\nend\n", kBuildFromLists, 4, -1,
         " Error in orbital definition, not able to find orbital quantum numb."},
        {"    1s(2) 2s(2) :\nend\n    2s\nend\n    3f\nend\n", kBuildFromLists, 4, -1,
         " Error for the orbital quantum number"},
        {"    1s(2) 2s(2) :\nend\n    2s\nend\n    3s\nend\n", 4, 4, -1,
         " This option (iopt_build) to build correlation configurations is not implemented  "},
        {"    1s(2) 2s(2) :\nend\n    2s 3s\n    t\n", kBuildFromBounds, 4, -1,
         " Error: only y (or n) character is allowed as input"},
    };
    for (const Bad& b : bad) {
        SetUp();
        nucleus_param.iparti = b.iparti;
        KRV_EXPECT_FATAL(build(b.deck, b.iopt, b.nbeli));
        EXPECT_TRUE(has_line(b.line)) << b.deck << listing_text();
        TearDown();
    }
}

TEST_F(CfgRead, TooManyCoreOrbitals) {
    std::string d = "core";
    // Continuation records have to begin with core again. Numbering from 11s keeps these 116
    // labels apart from the radon shells, which end at n = 6; radon adds 15 orbitals, so the total
    // of 131 is passed only while the rare gas is being expanded.
    for (int n = 1; n <= 116; ++n) d += " " + std::to_string(n + 10) + "s" + (n % 8 == 0 ? "\ncore" : "");
    KRV_EXPECT_FATAL(given(d + " rn :\nend\n", 0));
    EXPECT_TRUE(has_line(" Too many core orbitals with Rare Gases")) << listing_text();
    SetUp();
    d = "core";
    // The same total of 131 typed out label by label, without a rare gas, must end in the other
    // message.
    for (int n = 1; n <= 131; ++n) d += " " + std::to_string(n) + "s" + (n % 8 == 0 ? "\ncore" : "");
    KRV_EXPECT_FATAL(given(d + " :\nend\n", 0));
    EXPECT_TRUE(has_line(" Too many core orbitals i.e. > maxorb")) << listing_text();
}

}  // namespace
}  // namespace krv
