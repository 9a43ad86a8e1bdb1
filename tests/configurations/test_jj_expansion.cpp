// Canonical LS order, jj expansion and the jj list print-out of one level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "tests/configurations/deck_fixture.h"

namespace krv {
namespace {

// Each test describes one level by LS orbital labels and occupations, runs CAN_CFGLS alone or
// CAN_CFGLS followed by SWLSTOJJ, and compares the shared tables with results worked out by hand.
// level() fills lsqnuw, laborb_lev and norcfr; the two routines then reorder them in place and
// update norb and ncfg. Switches such as jjtot, iener and keep_single must be set after SetUp()
// and before expand(). The listing tests go one step further and call P1MHDF to print the finished
// jj list.
struct Orb {
    const char* label;  // LS label, e.g. "2p"
    int kind = 0;       // particle kind (0 electron)
    // A spin of 0 gives an orbital that is not split into two j subshells.
    int spin = 1;
};

class JjLevel : public testing::DeckTest {
protected:
    // Some tests call this again halfway to start a second level, so it has to clear whatever
    // options and orbital data the first run left behind.
    void SetUp() override {
        DeckTest::SetUp();
        Mod_deforbit = {};
        run_options = {};
        level_state = {};
        // level() writes straight into these two tables, so they need their full bounds before any
        // test fills them.
        Mod_CfgList.lsqnuw.allocate(maxorb);
        Mod_CfgList.norcfr.allocate(maxorb, maxncf);
        Mod_TracErr.track_alloc = 0;  // as after a case's first input block
    }
    // The level's LS orbitals and configurations (occupations per orbital, in orbital order).
    void level(const std::vector<Orb>& orbs, const std::vector<std::vector<int>>& cfgs) {
        norb = static_cast<int>(orbs.size());
        ncfg = static_cast<int>(cfgs.size());
        for (int i = 1; i <= norb; ++i) {
            std::string lab(orbs[i - 1].label);
            // Labels are right-justified in 7 characters with one more behind: "2p" becomes "
            // 2p ". The jj expansion puts its star in that last place. A label longer than 7 would
            // make the unsigned difference wrap.
            lab.insert(0, 7 - lab.size(), ' ');
            lab += ' ';
            int n = 0, l = 0, dif = 0, ierr = 0;
            // n, l and dif are read from the label, whereas kind and spin are taken from Orb.
            GETQN_LS(lab, n, l, dif, ierr);
            lsqn_rec& r = Mod_CfgList.lsqnuw(i);
            r.n = n;
            r.l = l;
            r.dif = dif;
            r.kind = static_cast<int8_t>(orbs[i - 1].kind);
            r.spin = static_cast<int8_t>(orbs[i - 1].spin);
            Mod_CfgList.laborb_lev(i) = lab;
        }
        for (int c = 1; c <= ncfg; ++c)
            for (int i = 1; i <= norb; ++i)
                Mod_CfgList.norcfr(i, c) = static_cast<int16_t>(cfgs[c - 1][i - 1]);
    }
    void canonical() { CAN_CFGLS(Mod_CfgList.norcfr, maxorb, norb, ncfg); }
    void expand() {
        canonical();
        // SWLSTOJJ works on the canonical order, so CAN_CFGLS has to run first. Afterwards norb is
        // the number of jj orbitals that are left and no longer the number of LS orbitals.
        SWLSTOJJ(Mod_CfgList.norcfr, maxorb, norb, ncfg);
    }
    std::vector<std::string> ls_labels() {
        std::vector<std::string> v;
        for (int i = 1; i <= norb; ++i) v.push_back(Mod_CfgList.laborb_lev(i));
        return v;
    }
    // Valid after canonical() but not after expand(), because SWLSTOJJ frees ls_conf.
    std::vector<int> types() {
        std::vector<int> v;
        for (int c = 1; c <= ncfg; ++c) v.push_back(Mod_CfgList.ls_conf(c).itype);
        return v;
    }
    // jj configuration K as "label:occupation" items over the occupied positions.
    std::string jj(int K) {
        std::string s;
        for (int p = 1; p <= Mod_CfgList.jj_conf(K).norb_occ; ++p) {
            // Positions are followed through jj_cfgind, so the text shows the order of the
            // occupied list, which can differ from the orbital numbering.
            const int o = Mod_CfgList.jj_cfgind(p, K);
            std::string lab = Mod_deforbit.laborb_jj(o);
            lab.erase(0, lab.find_first_not_of(' '));
            lab.erase(lab.find_last_not_of(' ') + 1);
            s += (s.empty() ? "" : " ") + lab + ":" + std::to_string(Mod_CfgList.norcon(o, K));
        }
        return s;
    }
    std::vector<std::string> jj_all() {
        std::vector<std::string> v;
        for (int K = 1; K <= Mod_ConfigParam.nconf; ++K) v.push_back(jj(K));
        return v;
    }
    int norb = 0, ncfg = 0;
};

using V = std::vector<std::string>;

TEST_F(JjLevel, CanonicalOneConfigurationGroupsByKindOnly) {
    level({{"2p"}, {"1s@]", 1}, {"1s"}}, {{1, 1, 2}});
    canonical();
    // With a single configuration 2p stays ahead of 1s even though its l is larger; just the
    // exotic orbital moves, to the end.
    EXPECT_EQ(ls_labels(), (V{"     2p ", "     1s ", "   1s@] "}));
    EXPECT_EQ(types(), std::vector<int>{1});
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Mod_CfgList.ls_cfgind(i, 1), i);
    EXPECT_EQ(Mod_CfgList.ls_conf(1).norb_occ, 3);
    EXPECT_EQ(Mod_CfgList.norcfr(3, 1), 1);  // the exotic 1s moved with its row
}

TEST_F(JjLevel, CanonicalSameLNothingMoves) {
    // All three have l = 0 and the same kind, so the order of input survives although it is not
    // the order of n.
    level({{"3s"}, {"1s"}, {"2s"}}, {{1, 2, 0}, {0, 2, 1}});
    canonical();
    EXPECT_EQ(ls_labels(), (V{"     3s ", "     1s ", "     2s "}));
    EXPECT_EQ(types(), (std::vector<int>{1, 1}));  // 1s2 3s and 1s2 2s: same type
}

TEST_F(JjLevel, CanonicalKindThenL) {
    level({{"2p"}, {"1s@]", 1}, {"1s"}}, {{1, 1, 2}, {1, 1, 1}});
    canonical();
    // A second configuration brings in the sort by l, so the same orbitals as in the
    // one-configuration test now start with 1s.
    EXPECT_EQ(ls_labels(), (V{"     1s ", "     2p ", "   1s@] "}));
}

TEST_F(JjLevel, CanonicalTypesAndSort) {
    // 1s2 2s and 1s 2s2: occupied lists ordered by decreasing occupation within l, both (2, 1).
    level({{"1s"}, {"2s"}}, {{2, 1}, {1, 2}});
    canonical();
    EXPECT_EQ(types(), (std::vector<int>{1, 1}));
    // Configuration 2 is 1s1 2s2. Its larger occupation is in orbital 2, so that comes first and
    // the pattern (2, 1) equals that of configuration 1.
    EXPECT_EQ(Mod_CfgList.ls_cfgind(1, 2), 2);  // 2s2 first
    SetUp();
    // types 1, 2, 1 in list order: final order 1, 3, 2
    level({{"1s"}, {"2s"}, {"2p"}, {"3s"}}, {{2, 1, 0, 0}, {2, 0, 1, 0}, {2, 0, 0, 1}});
    canonical();
    // Sorting by l puts 3s in front of 2p, so the rows of norcfr move too: 3s is now row 3 and 2p
    // row 4.
    EXPECT_EQ(ls_labels(), (V{"     1s ", "     2s ", "     3s ", "     2p "}));
    EXPECT_EQ(types(), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(Mod_CfgList.norcfr(3, 2), 1);  // old configuration 3 (1s2 3s) is second
    EXPECT_EQ(Mod_CfgList.norcfr(4, 3), 1);  // 1s2 2p last
    EXPECT_EQ(Mod_ConfigParam.ncfg_ls, 3);
}

TEST_F(JjLevel, TwoPSquaredWithJZero) {
    level({{"2p"}}, {{2}});
    level_state.jjtot = 0;
    Mod_CfgList.keep_single = 1;
    expand();
    // Of the three ways to spread two electrons over 2p* and 2p, one in each gives J = 1 or 2 and
    // is dropped for J = 0. The two pairs can both couple to 0 and stay.
    EXPECT_EQ(jj_all(), (V{"2p*:2", "2p:2"}));
    EXPECT_EQ(Mod_deforbit.laborb_jj(1), "     2p*");
    EXPECT_EQ(Mod_deforbit.laborb_jj(2), "     2p ");
    // The star marks the subshell with j = l - 1/2, here kappa = 1; the plain label has j = 3/2,
    // stored doubled as 3.
    EXPECT_EQ(Mod_deforbit.jjqnum(1).kappa, 1);
    EXPECT_EQ(Mod_deforbit.jjqnum(2).jj2, 3);
    EXPECT_EQ(Mod_ConfigParam.ncls_ls, 2);
    EXPECT_EQ(Mod_ConfigParam.ncfg_types, 2);
    EXPECT_EQ(Mod_ConfigParam.dim_jjcfg, 3);
    EXPECT_FALSE(Mod_CfgList.ls_conf.allocated());  // "ls_cfg" is freed
    SetUp();
    level({{"2p"}}, {{2}});
    run_options.iener = 2;  // extended average level: no J test
    expand();
    EXPECT_EQ(jj_all(), (V{"2p*:2", "2p*:1 2p:1", "2p:2"}));
}

TEST_F(JjLevel, FullShellsMoveToTheFront) {
    level({{"2s"}, {"1s"}, {"2p"}}, {{2, 2, 0}, {0, 2, 2}});
    level_state.jjtot = 0;
    Mod_CfgList.keep_single = 1;
    expand();
    EXPECT_EQ(Mod_deforbit.laborb_jj(1), "     1s ");  // full everywhere
    // norbst is one past the last orbital that is full in every configuration: one such orbital
    // gives 2, and the closed 1s2 2p6 case below, with three, gives 4.
    EXPECT_EQ(Mod_ConfigParam.norbst, 2);
    // positions keep their place: the renumbered 1s stays second in the first configuration
    EXPECT_EQ(jj_all(), (V{"2s:2 1s:2", "1s:2 2p*:2", "1s:2 2p:2"}));
    EXPECT_EQ(Mod_ConfigParam.ncfg_front, 2);
    EXPECT_EQ(Mod_ConfigParam.ncfg_types, 1);
    // The flag goes by position: in configuration 2 position 1 is the full 1s.
    EXPECT_EQ(Mod_CfgList.jj_cfgful(1, 2), kLogTrue8);
    SetUp();
    level({{"1s"}, {"2p"}}, {{2, 6}});
    expand();
    EXPECT_EQ(jj_all(), (V{"1s:2 2p*:2 2p:4"}));
    EXPECT_EQ(Mod_ConfigParam.norbst, 4);
}

TEST_F(JjLevel, SpinZeroAndSOrbitalsDoNotSplit) {
    level({{"1s"}, {"2p@]", 4, 0}}, {{2, 1}});
    level_state.jjtot = 2;
    expand();
    EXPECT_EQ(norb, 2);
    EXPECT_EQ(jj_all(), (V{"1s:2 2p@]:1"}));
    EXPECT_EQ(Mod_deforbit.jjqnum(2).kappa, 1);
    // Without spin j equals l, so the doubled value is 2 and kappa is l = 1.
    EXPECT_EQ(Mod_deforbit.jjqnum(2).jj2, 2);
}

TEST_F(JjLevel, BrillouinSinglesFlaggedBySameKappa) {
    // 2J = 3: 1s2 2p+ ; 1s2 3p+ (one 2p+ -> 3p+ move: flagged) ; 1s2 4d- (2p+ -> 4d-: not).
    level({{"1s"}, {"2p"}, {"3p"}, {"4d"}}, {{2, 1, 0, 0}, {2, 0, 1, 0}, {2, 0, 0, 1}});
    level_state.jjtot = 3;
    Mod_CfgList.keep_single = 0;
    expand();
    // J = 3/2 selects the subshell in each case: 2p and 3p have j = 3/2 and so has 4d*, while 2p*
    // and 3p* with 1/2 and 4d with 5/2 cannot give it above a closed 1s.
    EXPECT_EQ(jj_all(), (V{"1s:2 2p:1", "1s:2 3p:1", "1s:2 4d*:1"}));
    EXPECT_EQ(Mod_CfgList.avoid_cfg(1), kLogFalse32);
    EXPECT_EQ(Mod_CfgList.avoid_cfg(2), kLogTrue32);
    EXPECT_EQ(Mod_CfgList.avoid_cfg(3), kLogFalse32);
    // 2p* and 3p* (and 4d) are occupied nowhere and removed; 2p* was in the DHF part.
    EXPECT_EQ(norb, 4);
    EXPECT_EQ(Mod_ConfigParam.ncfg_front, 2);
}

// Same l is not enough: only a move between subshells of one kappa is a Brillouin single.
// 1s2 2p6 -> 1s2 2p5 3p, no J test: 2p+ -> 3p- and 2p- -> 3p+ stay, 2p- -> 3p- and 2p+ -> 3p+
// are flagged.
TEST_F(JjLevel, BrillouinSinglesNeedTheSameKappaNotOnlyTheSameL) {
    level({{"1s"}, {"2p"}, {"3p"}}, {{2, 6, 0}, {2, 5, 1}});
    // With the J test off, all four distributions of 2p5 3p1 are kept and both kinds of move can
    // be compared.
    run_options.iener = 2;
    Mod_CfgList.keep_single = 0;
    expand();
    EXPECT_EQ(jj_all(), (V{"1s:2 2p*:2 2p:4", "1s:2 2p*:2 2p:3 3p*:1", "1s:2 2p*:1 2p:4 3p*:1",
                           "1s:2 2p*:2 2p:3 3p:1", "1s:2 2p*:1 2p:4 3p:1"}));
    // In list order: configuration 3 has traded a 2p* for a 3p* and configuration 4 a 2p for a 3p,
    // so these two are flagged. Configurations 2 and 5 change kappa and are not.
    const int32_t want[] = {kLogFalse32, kLogFalse32, kLogTrue32, kLogTrue32, kLogFalse32};
    for (int K = 1; K <= 5; ++K) EXPECT_EQ(Mod_CfgList.avoid_cfg(K), want[K - 1]) << K;
}

TEST_F(JjLevel, ConfigurationWithoutPassingDistribution) {
    // For J = 1/2 the first configuration works with its open 2s, but a lone 3d electron has j =
    // 3/2 or 5/2. The second configuration vanishes, and 3d with it, which leaves two orbitals.
    level({{"1s"}, {"2s"}, {"3d"}}, {{2, 1, 0}, {2, 0, 1}});
    level_state.jjtot = 1;
    Mod_CfgList.keep_single = 1;
    expand();
    EXPECT_EQ(Mod_ConfigParam.nconf, 1);
    EXPECT_EQ(Mod_ConfigParam.ncfg_ls, 1);
    EXPECT_EQ(norb, 2);
    EXPECT_EQ(Mod_ConfigParam.ncfg_front, 2);
}

TEST_F(JjLevel, SameTypeReusesDistributionsAndAligns) {
    level({{"1s"}, {"2s"}, {"2p"}, {"3p"}, {"3d"}},
          {{2, 2, 1, 0, 1}, {2, 2, 0, 1, 1}});
    run_options.iener = 2;
    Mod_CfgList.keep_single = 1;
    expand();
    // Each configuration has one p and one 3d electron, with two subshells for each: 2 * 2 = 4
    // distributions, 8 in all. Distribution K of the first therefore pairs with K + 4 of the
    // second.
    ASSERT_EQ(Mod_ConfigParam.nconf, 8);
    EXPECT_EQ(Mod_ConfigParam.ncls_ls, 4);
    for (int K = 1; K <= 4; ++K) {
        const jj_conf_rec& a = Mod_CfgList.jj_conf(K);
        const jj_conf_rec& b = Mod_CfgList.jj_conf(K + 4);
        EXPECT_EQ(a.itype, b.itype);
        EXPECT_EQ(b.icfg_ls, 2);
        ASSERT_EQ(a.norb_occ, b.norb_occ);
        for (int p = 1; p <= a.norb_occ; ++p) {
            const int oa = Mod_CfgList.jj_cfgind(p, K), ob = Mod_CfgList.jj_cfgind(p, K + 4);
            EXPECT_EQ(Mod_deforbit.jjqnum(oa).kappa, Mod_deforbit.jjqnum(ob).kappa);
            EXPECT_EQ(Mod_CfgList.norcon(oa, K), Mod_CfgList.norcon(ob, K + 4));
            if (Mod_deforbit.jjqnum(oa).n == 3 && Mod_deforbit.jjqnum(oa).l == 2) {
                // The p orbitals of a pair differ, 2p against 3p, but the 3d subshell is common to
                // both configurations and must be the same orbital at the same position.
                EXPECT_EQ(oa, ob);
            }
        }
    }
    EXPECT_EQ(Mod_ConfigParam.norbst, 3);  // 1s and 2s full everywhere
}

TEST_F(JjLevel, TooManyJjOrbitals) {
    std::vector<Orb> orbs;
    std::vector<std::string> names;
    // The names are completed before any pointer is taken. Orb keeps a plain pointer into the
    // string, and a growing vector would move the strings and leave it dangling.
    for (int n = 2; n <= 67; ++n) names.push_back(std::to_string(n) + "p");
    for (const auto& s : names) orbs.push_back({s.c_str()});
    level(orbs, {std::vector<int>(orbs.size(), 1)});
    // The 66 p orbitals fit as LS orbitals, but each splits in two and 132 jj orbitals exceed
    // maxorb.
    KRV_EXPECT_FATAL(expand());
    EXPECT_TRUE(has_line(" Too many jj orbitals in the jj expansion")) << listing_text();
    EXPECT_TRUE(has_line(" Increase value of maxorb in file Mod_deforbit"));
}

TEST_F(JjLevel, ListingOfTheJjList) {
    // several configurations sharing 1s2: 1s2 only in the Core block
    level({{"1s"}, {"2s"}, {"2p"}}, {{2, 2, 2}, {2, 0, 4}});
    run_options.iener = 2;
    Mod_CfgList.keep_single = 1;
    expand();
    // The number of lines is noted first, so that the comparison covers what P1MHDF adds and not
    // the output of the expansion.
    const std::size_t before = listing_lines().size();
    P1MHDF();
    const auto all = listing_lines();
    const V got(all.begin() + static_cast<long>(before), all.end());
    auto cfg = [](int k, const std::string& t) {
        std::string s = t;
        // The text field is padded to 60 characters. The number gets four blanks in front, which
        // fits the field as long as k has one digit; the list runs from 1 to 6.
        s.resize(60, ' ');
        return " Configuration  " + std::to_string(k).insert(0, 4, ' ') + " " + s;
    };
    std::string core = "(1s)2";
    core.resize(60, ' ');
    const V want = {" List of generated jj configurations",
                    " Brillouin single excited jj configurations (if any) will be kept",
                    "",
                    cfg(1, "(2s)2 (2p*)2"),
                    cfg(2, "(2s)2 (2p*)1 (2p)1"),
                    cfg(3, "(2s)2 (2p)2"),
                    cfg(4, "(2p*)2 (2p)2"),
                    cfg(5, "(2p*)1 (2p)3"),
                    cfg(6, "(2p)4"),
                    "",
                    " Core" + std::string(16, ' ') + core};
    EXPECT_EQ(got, want);
}

TEST_F(JjLevel, ListingFlagsDhfPartAndContinuation) {
    level({{"1s"}, {"2p"}, {"3p"}, {"4d"}}, {{2, 1, 0, 0}, {2, 0, 1, 0}, {2, 0, 0, 1}});
    level_state.jjtot = 3;
    run_options.iener = 1;
    Mod_CfgList.keep_single = 0;
    expand();
    P1MHDF();
    EXPECT_TRUE(has_line(" Brillouin single excited jj configurations (if any) will be excluded"));
    // The $ takes one of the blanks before the number. 1s2 is missing from the line because it is
    // common to all configurations and goes to the Core block.
    const std::string flagged = " Configuration $    2 (3p)1";
    bool found = false;
    // Only the start of each line is tested, since blanks fill the rest.
    for (const auto& l : listing_lines()) found = found || l.rfind(flagged, 0) == 0;
    EXPECT_TRUE(found) << listing_text();
    EXPECT_TRUE(has_line(" Configurations flagged with $ are Brillouin single excitations"));
    EXPECT_TRUE(has_line("    not included in SCF (weight set automatically to zero)"));
    // The DHF part is configuration 1, 1s2 2p, with its orbitals 1s and 2p; the singles 3p and 4d*
    // are outside it.
    EXPECT_TRUE(has_line(" The DHF part of this calculation include   2 orbital(s)"));
    EXPECT_TRUE(has_line(std::string(38, ' ') + "and   1 configuration(s)"));

    SetUp();  // one configuration with many open subshells: every orbital in its lines
    std::vector<Orb> orbs;
    std::vector<std::string> names;
    // Twelve singly occupied s orbitals do not fit on one line and none of them is full, so the
    // test sees a continuation line and no Core block.
    for (int n = 1; n <= 12; ++n) names.push_back(std::to_string(n) + "s");
    for (const auto& s : names) orbs.push_back({s.c_str()});
    level(orbs, {std::vector<int>(orbs.size(), 1)});
    run_options.iener = 2;
    expand();
    P1MHDF();
    const auto lines = listing_lines();
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind(" Configuration ", 0) != 0) ++i;
    // Asserted and not just expected, because lines i and i + 1 are indexed right after.
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i].substr(0, 27), " Configuration      1 (1s)1");
    EXPECT_EQ(lines[i + 1].substr(0, 22), std::string(21, ' ') + "(");
    EXPECT_EQ(lines.back().rfind(" Core", 0), std::string::npos);
}

TEST_F(JjLevel, ExoticOrbitalLabels) {
    level({{"1s"}, {"1s@]", 1}, {"2p@]", 1}}, {{2, 1, 0}, {2, 0, 1}});
    run_options.iener = 2;
    expand();
    EXPECT_EQ(Mod_deforbit.laborb_jj(1), "     1s ");
    EXPECT_EQ(Mod_deforbit.laborb_jj(2), "   1s@] ");
    // The exotic 2p splits like an electron orbital, with the star in the last character behind
    // the "@]"; the exotic 1s stays single.
    EXPECT_EQ(Mod_deforbit.laborb_jj(3), "   2p@]*");
    EXPECT_EQ(Mod_deforbit.laborb_jj(4), "   2p@] ");
    EXPECT_EQ(Mod_deforbit.jjqnum(2).kind, 1);
    EXPECT_EQ(Mod_deforbit.jjqnum(2).dif, kDifExotic);
}

TEST_F(JjLevel, CanonicalDebugOnlyWithSeveralConfigurations) {
    Mod_TracErr.labout[1] = "can_cfgls";
    Mod_TracErr.labout[1].resize(20, ' ');
    Mod_TracErr.levout[1] = 3;
    Mod_TracErr.nout = 1;
    // Debug output is requested at level 3, yet one configuration produces none; the second half
    // asks for a lower level, but with two configurations, and gets it.
    level({{"2p"}, {"1s"}}, {{1, 2}});
    canonical();
    EXPECT_FALSE(has_line(" **** Begin of debug output for subroutine Can-cfgls ****"));
    SetUp();
    Mod_TracErr.labout[1] = "can_cfgls";
    Mod_TracErr.labout[1].resize(20, ' ');
    Mod_TracErr.levout[1] = 2;
    Mod_TracErr.nout = 1;
    level({{"2p"}, {"1s"}}, {{1, 2}, {2, 1}});
    canonical();
    EXPECT_TRUE(has_line(" **** Begin of debug output for subroutine Can-cfgls ****"));
    EXPECT_TRUE(has_line(" Configuration      1 Type      1 Number of orbitals=     2"));
    EXPECT_TRUE(has_line("      1s       2p "));
    EXPECT_TRUE(has_line("           1           0           2"));
    EXPECT_TRUE(has_line(" **** End of debug output for subroutine Can-cfgls ****"));
}

TEST_F(JjLevel, TooManyJjConfigurations) {
    // 1001 configurations of three p particles in different orbitals: 8 distributions each.
    std::vector<std::string> names;
    for (int n = 2; n <= 41; ++n) names.push_back(std::to_string(n) + "p");
    std::vector<Orb> orbs;
    for (const auto& s : names) orbs.push_back({s.c_str()});
    std::vector<std::vector<int>> cfgs;
    // The limit is tested in all three loops so that they stop together at 1001 triples. With 8
    // distributions each these would make 8008 jj configurations.
    for (int i = 0; i < 40 && cfgs.size() < 1001; ++i)
        for (int j = i + 1; j < 40 && cfgs.size() < 1001; ++j)
            for (int k = j + 1; k < 40 && cfgs.size() < 1001; ++k) {
                std::vector<int> c(40, 0);
                c[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(j)] =
                    c[static_cast<std::size_t>(k)] = 1;
                cfgs.push_back(c);
            }
    level(orbs, cfgs);
    // Without the J test no distribution is dropped, so the full number counts against maxncf.
    run_options.iener = 2;
    Mod_CfgList.keep_single = 1;
    KRV_EXPECT_FATAL(expand());
    EXPECT_TRUE(has_line(" Too many jj configurations in the jj expansion"));
    EXPECT_TRUE(has_line(" Increase value of maxncf in file Mod_ConfigParam"));
}

}  // namespace
}  // namespace krv
