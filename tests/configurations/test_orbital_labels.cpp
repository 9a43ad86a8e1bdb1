// Orbital labels: layout of SET_OR, the deck readers GET_OR / GET_LA / GET_OQN, the LS decoder
// and the configuration / label-list writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "tests/configurations/deck_fixture.h"

namespace krv {
namespace {

using testing::DeckTest;

// Gives the tests that read an input deck or inspect the listing their own suite name. The plain
// OrbitalLabels tests call the routines directly and need no fixture.
class LabelDeck : public DeckTest {};

// Every row of the label layout, built from its quantum numbers.
TEST(OrbitalLabels, LayoutTable) {
    // lk is l in kModeLS and kappa in kModeRel. A positive kappa equals l and means j = l - 1/2,
    // marked by "*" in column 8.
    struct Row {
        int nq, lk, dif, mode;
        const char* name;  // incoming label (used for n = 0)
        const char* expect;
    };
    // With dif = 0 the letter stands in column 7 and n ends in column 6. A nonzero dif needs
    // columns 6 and 7, so the letter moves to column 5. Letters reach z at l = 20; from 21 on the
    // number is written with a sign, as in 25+21.
    const Row rows[] = {
        {2, 1, 0, kModeLS, "", "     2p "},
        {2, 1, 0, kModeRel, "", "     2p*"},
        {2, -2, 0, kModeRel, "", "     2p "},  // j = l + 1/2 carries the LS label
        {10, 2, 0, kModeLS, "", "    10d "},
        {2, 1, 1, kModeLS, "", "   2p1] "},
        {2, 1, 1, kModeRel, "", "   2p1]*"},
        {1, 0, kDifExotic, kModeLS, "", "   1s@] "},
        {25, 21, 0, kModeLS, "", "   25+21"},
        {25, -22, 1, kModeRel, "", "25-22[1 "},
        {0, 1, 0, kModeRel, "     fre", "  fre_p*"},
        {3, 20, 0, kModeLS, "", "     3z "},
    };
    for (const Row& r : rows) {
        std::string label(r.name);
        // The label goes in as well as out: for n = 0 its text is kept and gets the suffix, so
        // "fre" becomes "fre_p*". It must have its full eight columns before the call.
        label.resize(8, ' ');
        SET_OR(label, r.nq, r.lk, r.dif, r.mode);
        EXPECT_EQ(label, r.expect) << "n=" << r.nq << " lk=" << r.lk << " dif=" << r.dif;
    }
    EXPECT_EQ(Mod_TracErr.nerr, 0);
}

TEST_F(LabelDeck, SetOrCapacityErrorsAreCountedAndStayInEightColumns) {
    std::string label(8, ' ');
    SET_OR(label, 1234, 1, 1, kModeLS);  // n part is columns 1-4 only: fits
    EXPECT_EQ(label, "1234p1] ");
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    // Five digits don't fit in the four columns before the letter. The error is counted in nerr
    // and the call returns, so the test can go on.
    SET_OR(label, 12345, 1, 1, kModeLS);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    SET_OR(label, 2, 123, 1, kModeLS);  // l digits would start in column 3
    EXPECT_EQ(Mod_TracErr.nerr, 2);
    // A label that doesn't fit must not lengthen the string, since the other routines rely on
    // fixed columns.
    EXPECT_EQ(label.size(), 8u);
    EXPECT_TRUE(has_line("  Not enough space to store orbital quantum number"));
    EXPECT_TRUE(has_line("  Not enough space to store principal quantum number"));
}

TEST(OrbitalLabels, LsDecoderInvertsTheBuilder) {
    struct Case {
        int n, l, dif;
    };
    // The cases cover the letter and the signed-number form of l, each with and without dif, and a
    // two-digit n.
    for (const Case c : {Case{1, 0, 0}, Case{2, 1, 1}, Case{10, 9, 0}, Case{4, 3, kDifExotic},
                         Case{25, 21, 0}, Case{30, 24, 3}}) {
        std::string label(8, ' ');
        SET_OR(label, c.n, c.l, c.dif, kModeLS);
        // The outputs start at values that differ from most expected ones, so a decoder that
        // leaves n unset fails.
        int n = 0, l = 0, dif = 0, ierr = 0;
        GETQN_LS(label, n, l, dif, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(n, c.n) << label;
        EXPECT_EQ(l, c.l) << label;
        EXPECT_EQ(dif, c.dif) << label;
    }
}

TEST(OrbitalLabels, RareGasSymbolsTestFirstAndLastCharacters) {
    EXPECT_EQ(rare_gas_code("ne"), -1);
    EXPECT_EQ(rare_gas_code("ar"), -2);
    EXPECT_EQ(rare_gas_code("kr"), -3);
    EXPECT_EQ(rare_gas_code("xe"), -4);
    EXPECT_EQ(rare_gas_code("rn"), -5);
    // The leading n decides before the final r is looked at, so "nr" gets the neon code.
    EXPECT_EQ(rare_gas_code("nr"), -1);  // read as neon
    // 0 means that the field is no rare gas symbol. Helium isn't among the cores, and an ordinary
    // shell such as 1s2 must pass through to the normal parser.
    EXPECT_EQ(rare_gas_code("he"), 0);
    EXPECT_EQ(rare_gas_code("1s2"), 0);
    // Shell counts and full occupations of the cores: 10, 18, 36, 54, 86 electrons.
    const int expect[5] = {10, 18, 36, 54, 86};
    for (int code = 1; code <= 5; ++code) {
        int n = 0;
        // The cores share one shell list, and each takes its first kRareGasShells entries. A full
        // shell holds 4l + 2 electrons, so neon adds up to 2 + 2 + 6 = 10.
        for (int k = 0; k < kRareGasShells[code - 1]; ++k) n += 4 * kRareGasNL[k].l + 2;
        EXPECT_EQ(n, expect[code - 1]);
    }
}

TEST(OrbitalLabels, SetCfFillsWithTwoFreeColumns) {
    const std::vector<std::string> labels = {"     1s ", "     2s ", "     2p "};
    std::string text;
    int istart = 0;
    const std::vector<int> occ = {2, 1, -1};
    SET_CF(labels, occ, 2, istart, text, 12, 0);
    // "(1s)2 (2s)1" has 11 characters and would leave one free column of the 12, so 2s has to wait
    // for the next call.
    EXPECT_EQ(text, "(1s)2       ");
    // istart returns the number of shells already handled. Passing it back unchanged continues the
    // configuration on a new line.
    EXPECT_EQ(istart, 1);
    SET_CF(labels, occ, 2, istart, text, 12, 0);
    EXPECT_EQ(text, "(2s)1       ");
    EXPECT_EQ(istart, 2);

    istart = -5;  // a negative start counts as 0; the empty 2p is skipped
    SET_CF(labels, occ, 3, istart, text, 30, 0);
    EXPECT_EQ(text, "(1s)2 (2s)1                   ");
    EXPECT_EQ(istart, 3);
    istart = 0;
    // With the last argument 1 the occupations are written with a sign, and shells with 0 or -1
    // are no longer skipped. Zero appears as -0.
    SET_CF(labels, std::vector<int>{2, 0, -1}, 3, istart, text, 30, 1);
    EXPECT_EQ(text, "(1s)+2 (2s)-0 (2p)-1          ");
    istart = 0;
    // This variant puts no blank between the shells, while the rest of the text is still filled up
    // to the given width.
    SET_CF_NSP(labels, occ, 3, istart, text, 20, 0);
    EXPECT_EQ(text, "(1s)2(2s)1          ");
}

TEST(OrbitalLabels, SetBpBracketsAndSeparators) {
    std::string br, nb;
    SET_BP(std::vector<std::string>{"     2s ", "     3d*"}, 2, br, nb, 32);
    // The label keeps its blank column 8, which is why a space stands before the semicolon. The
    // semicolon follows label 1 of 2, label 2 of 4 and label 2 of 3; the other gaps get a comma.
    EXPECT_EQ(br, "(2s ;3d*)" + std::string(23, ' '));
    // The second text has blanks in place of brackets and separators, so the labels stay in the
    // same columns in both.
    EXPECT_EQ(nb, " 2s  3d* " + std::string(23, ' '));
    SET_BP(std::vector<std::string>{"     1s ", "     2s ", "    10p*", "   2p1] "}, 4, br, nb, 32);
    EXPECT_EQ(br, "(1s ,2s ;10p*,2p1] )" + std::string(12, ' '));
    EXPECT_EQ(nb, " 1s  2s  10p* 2p1]  " + std::string(12, ' '));
    SET_BP(std::vector<std::string>{"     1s ", "        ", "     2s "}, 3, br, nb, 12);
    EXPECT_EQ(br, "(1s ,;2s )  ");  // a blank label contributes nothing but its separator
}

TEST_F(LabelDeck, GetOrParsesConfigurationFields) {
    // Needed for the 1s@] field below. GetOrBadFields leaves it out and gets error 6 for the same
    // label.
    nucleus_param.iparti = 1;
    deck("    2P(6) 2p6 2p 2p1](2) 1s@](1) :\n"
         "core ne ar kr xe rn nr\n"
         "end\n");
    struct Expect {
        const char* label;
        int nq, lk, dif, iocc;
    };
    // Upper case is folded, and "2P(6)" and "2p6" mean the same. A field without an occupation
    // returns 0, as the third entry shows.
    const Expect want[] = {{"     2p ", 2, 1, 0, 6}, {"     2p ", 2, 1, 0, 6},
                           {"     2p ", 2, 1, 0, 0}, {"   2p1] ", 2, 1, 1, 2},
                           {"   1s@] ", 1, 0, kDifExotic, 1}};
    for (const Expect& e : want) {
        std::string lab;
        // istat and ierr start at 9, so the zeros checked below must come from GET_OR itself.
        int nq = 0, lk = 0, dif = 0, iocc = 0, istat = 9, ierr = 9;
        GET_OR(lab, nq, lk, dif, iocc, kModeLS, istat, ierr);
        EXPECT_EQ(istat, 0);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(lab, e.label);
        EXPECT_EQ(nq, e.nq);
        EXPECT_EQ(lk, e.lk);
        EXPECT_EQ(dif, e.dif);
        EXPECT_EQ(iocc, e.iocc);
    }
    std::string lab;
    int nq = 0, lk = 0, dif = 0, iocc = 0, istat = 0, ierr = 0;
    GET_OR(lab, nq, lk, dif, iocc, kModeLS, istat, ierr);
    EXPECT_EQ(istat, 1);  // ":"
    // After the ":" the reader moves to the next record by itself and doesn't return the word
    // "core" at its start. Rare gases come back as negative codes in iocc.
    for (int code : {-1, -2, -3, -4, -5, -1}) {
        GET_OR(lab, nq, lk, dif, iocc, kModeLS, istat, ierr);
        EXPECT_EQ(istat, 0);
        EXPECT_EQ(iocc, code);
    }
    GET_OR(lab, nq, lk, dif, iocc, kModeLS, istat, ierr);
    EXPECT_EQ(istat, -1);  // end record
}

TEST_F(LabelDeck, GetOrRelativisticFields) {
    deck("    2p* 2p*(2) 30-25[1] 2d* 3d(6) 25+21\n");
    struct Expect {
        const char* label;
        int nq, lk, dif, iocc;
    };
    // lk is kappa here: 2p* gives 1 and 3d gives -3. The closing bracket of 30-25[1] is dropped,
    // as the label has just eight columns.
    const Expect want[] = {{"     2p*", 2, 1, 0, 0},  {"     2p*", 2, 1, 0, 2},
                           {"30-25[1 ", 30, -25, 1, 0}, {"     2d*", 2, 2, 0, 0},
                           {"     3d ", 3, -3, 0, 6},  {"   25+21", 25, 21, 0, 0}};
    for (const Expect& e : want) {
        std::string lab;
        int nq = 0, lk = 0, dif = 0, iocc = 0, istat = 9, ierr = 9;
        GET_OR(lab, nq, lk, dif, iocc, kModeRel, istat, ierr);
        ASSERT_EQ(istat, 0);
        EXPECT_EQ(lab, e.label);
        EXPECT_EQ(nq, e.nq);
        EXPECT_EQ(lk, e.lk);
        EXPECT_EQ(dif, e.dif);
        EXPECT_EQ(iocc, e.iocc);
    }
}

// Each bad field ends the run with its message, the routine frame and the marked record.
TEST_F(LabelDeck, GetOrBadFields) {
    struct Bad {
        const char* field;
        int mode;
        int ierr;
        const char* message;
    };
    // Occupation limits depend on the mode: 3d holds 10 in kModeLS, so 11 fails, while 3d* with j
    // = 3/2 holds 4, so 5 fails. 1s* is refused because l = 0 has no j = l - 1/2.
    const Bad bad[] = {
        {"3d(11)", kModeLS, 5, " Error for the occupation number"},
        {"3d*(5)", kModeRel, 5, " Error for the occupation number"},
        {"2d(1)", kModeLS, 2, " Error for the orbital quantum number"},
        {"2d", kModeRel, 2, " Error for the orbital quantum number"},
        {"1s*", kModeRel, 2, " Error for the orbital quantum number"},
        {"2p*(1)", kModeLS, 4, " Error in the field of the occupation number"},
        {"2p[1](2)", kModeLS, 4, " Error in the field of the occupation number"},
        {"30-25[1", kModeRel, 3, " Error occupation number not given"},
        {"0s(2)", kModeLS, 1, " Error for the principal quantum number (i.e. < or =0)"},
        {"ne", kModeLS, 1, " Error for the principal quantum number (i.e. < or =0)"},
        {"12", kModeLS, 1, " Error in orbital definition, nothing after principal quantum numb."},
        {"1s@](1)", kModeLS, 6, "  Exotic particle label used but not defined"},
        {"2p(99999999999999)", kModeLS, 5, " Error for the occupation number"},
    };
    for (const Bad& b : bad) {
        // Each field gets a new deck and listing, so a message found below can't come from an
        // earlier field.
        SetUp();
        // The valid 1s(2) in front puts the bad field in column 11 and shows that the marker
        // points to the field and not to the start of the record.
        deck(std::string("    1s(2) ") + b.field + " :\n");
        std::string lab;
        int nq = 0, lk = 0, dif = 0, iocc = 0, istat = 0, ierr = 0;
        GET_OR(lab, nq, lk, dif, iocc, b.mode, istat, ierr);
        KRV_EXPECT_FATAL(GET_OR(lab, nq, lk, dif, iocc, b.mode, istat, ierr));
        // ierr is set before the run is ended, so it can still be read here.
        EXPECT_EQ(ierr, b.ierr) << b.field;
        const auto lines = listing_lines();
        const std::string all = listing_text();
        EXPECT_NE(all.find(std::string("\n") + b.message + "\n"), std::string::npos)
            << b.field << "\n" << all;
        EXPECT_NE(all.find("\n Error in programme get_or"), std::string::npos) << all;
        EXPECT_NE(all.find(" Error was detected in input line      1:"), std::string::npos) << all;
        // The marker line underlines the offending field (columns 11 on).
        const std::string marker =
            "     " + std::string(6, ' ') + std::string(std::string(b.field).size(), '*');
        bool marked = false;
        // rfind with position 0 tests whether the line starts with the marker; whatever follows is
        // ignored.
        for (const auto& l : lines) marked = marked || l.rfind(marker, 0) == 0;
        EXPECT_TRUE(marked) << b.field << "\n" << all;
        TearDown();
    }
}

TEST_F(LabelDeck, GetLaLabelsAndLength) {
    // GET_LA places labels without decoding them, so even 1234567* is accepted. Seven characters
    // and a "*" are the limit, which 12345678 exceeds because its eighth character isn't a star.
    deck("    2p : 2p1]* 1234567* 10d\n"
         "end\n"
         "    12345678\n");
    std::string lab;
    int istat = 0, ierr = 0;
    GET_LA(lab, istat, ierr);
    EXPECT_EQ(lab, "     2p ");
    GET_LA(lab, istat, ierr);  // the ":" is passed over
    EXPECT_EQ(lab, "   2p1]*");
    GET_LA(lab, istat, ierr);
    EXPECT_EQ(lab, "1234567*");
    GET_LA(lab, istat, ierr);
    EXPECT_EQ(lab, "    10d ");
    GET_LA(lab, istat, ierr);
    // The end record is reported through istat. The next call still goes on to the record behind
    // it.
    EXPECT_EQ(istat, -1);
    KRV_EXPECT_FATAL(GET_LA(lab, istat, ierr));
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(has_line("  Length of orbital label is too large"));
    EXPECT_TRUE(has_line(" Error in programme get_la"));
}

TEST_F(LabelDeck, GetOqnDecodesRelativisticLabels) {
    deck("    2p* 10d 3s s* 25-22[1 2p1]\n");
    struct Expect {
        int nq, kappa, jj2, ll2, ipos;
    };
    // jj2 is 2|kappa| - 1 and ll2 is 2l, so 10d with kappa = -3 gives 5 and 4. ipos is the column
    // of the letter, or 0 for a label with a numeric l. "s*" has kappa 0 and therefore jj2 = -1.
    const Expect want[] = {{2, 1, 1, 2, 7},   {10, -3, 5, 4, 7}, {3, -1, 1, 0, 7},
                           {0, 0, -1, 0, 7},  {77, -22, 43, 42, 0}, {2, -2, 3, 2, 5}};
    for (const Expect& e : want) {
        std::string lab;
        // nq starts at 77 to show that the numeric label 25-22[1 leaves it untouched. dif starts
        // at 5 because GET_OQN must reset it to 0, even for 2p1].
        int nq = 77, kappa = 0, jj2 = 0, ll2 = 0, dif = 5, ipos = -1, istat = 0, ierr = 0;
        GET_OQN(lab, nq, kappa, jj2, ll2, dif, ipos, istat, ierr);
        ASSERT_EQ(istat, 0);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(nq, e.nq) << lab;
        EXPECT_EQ(kappa, e.kappa) << lab;
        EXPECT_EQ(jj2, e.jj2) << lab;
        EXPECT_EQ(ll2, e.ll2) << lab;
        EXPECT_EQ(ipos, e.ipos) << lab;
        EXPECT_EQ(dif, 0);
    }
}

// A letter in column 1 or 2 leaves no columns for n: refused, naming the label.
TEST_F(LabelDeck, GetOqnRefusesLabelWithoutRoomForN) {
    for (const char* field : {"p123456", "1p23456", "fre_p"}) {
        SetUp();
        deck(std::string("    ") + field + "\n");
        std::string lab;
        int nq = 0, kappa = 0, jj2 = 0, ll2 = 0, dif = 0, ipos = 0, istat = 0, ierr = 0;
        KRV_EXPECT_FATAL(GET_OQN(lab, nq, kappa, jj2, ll2, dif, ipos, istat, ierr));
        EXPECT_EQ(ierr, 2) << field;
        std::string label(field);
        // Rebuilds the label as the reader stores it: right-adjusted in columns 1 to 7, with
        // column 8 blank as there is no "*". "fre_p" becomes two blanks, the name and one blank.
        label.insert(0, 7 - label.size(), ' ');
        label += ' ';
        EXPECT_TRUE(has_line(" " + label + " was the value of the character variable label"))
            << listing_text();
        TearDown();
    }
}

}  // namespace
}  // namespace krv
