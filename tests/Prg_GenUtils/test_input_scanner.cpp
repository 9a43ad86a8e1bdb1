// Deck scanner and typed readers: field syntax, number syntax, error codes and report layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv {
namespace {

using Lines = std::vector<std::string>;

class Scanner : public test::ListingTest {
  protected:
    // A fresh listing, trace state and deck position, and the deck text on the input unit.
    void fresh(const std::string& text) {
        reset_trace_state();
        reset_input_buffer();
        reopen_listing();
        deck(text);
    }
    static std::string field(int lpass = 1) {
        int at_end = 0;
        int nlen = 0;
        FIN_CH(at_end, lpass, nlen);
        EXPECT_EQ(at_end, 0);
        return current_field();
    }
    static int list_end(int lpass = 0) {
        int at_end = 0;
        int nlen = 0;
        FIN_CH(at_end, lpass, nlen);
        return at_end;
    }
    // The record line and the marker line of a report, then the record's place in the deck.
    Lines record_block(const std::string& record, int first, int last, int line = 1) const {
        std::string mark(68, ' ');
        for (int c = first; c <= last; ++c)
            mark[static_cast<std::size_t>(c - 5)] = '*';
        return {std::string(" ") + pad(record, 72), "     " + mark,
                " (line " + std::to_string(line) + " of " + file("deck.f05") + ")"};
    }
};

TEST_F(Scanner, NumbersFollowTheDeckSyntax) {
    struct Case {
        const char* field;
        double value;
        int nrep;
    };
    const std::vector<Case> cases = {
        {"3*2.5", 2.5, 3},
        {"1/3", 0.3333333333333333, 1},
        {"-1.5d-2", -0.015, 1},
        {"1-2", 0.01, 1}, // exponent letter left out before a sign
        {"1e", 1.0, 1},   // exponent without digits counts as 0
        {"15", 15.0, 1},
        {"15.", 15.0, 1},
        {"15.0", 15.0, 1},
        {"1e5", 100000.0, 1},
        {"1.5E+3", 1500.0, 1},
        {"2.5D0", 2.5, 1},
        {".5", 0.5, 1},
        {"-+5", -5.0, 1},
        {"NZ=79", 79.0, 1},
        {"(2.5)", 2.5, 1},
        {"2*1/4", 0.25, 2},
        {"1e-99999", 0.0, 1}, // underflows to zero
        // Mantissa digits times an integer power of ten (7 * 10**-1), as the stated algorithm
        // and a Fortran compiler evaluate it; a correctly rounded conversion would give 0.7.
        {"7d-1", 0.70000000000000007, 1},
    };
    std::string text;
    for (const Case& c : cases)
        text += "    " + std::string(c.field) + "\n";
    fresh(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        double v = -1.0;
        int nrep = -1;
        int at_end = 7;
        REC_NR(v, nrep, 1, at_end);
        EXPECT_EQ(at_end, 0);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(nrep, c.nrep);
    }
    EXPECT_EQ(Mod_TracErr.nerr, 0);
}

TEST_F(Scanner, IntegersAndLogicals) {
    fresh("    -2147483648 2147483647 +7 1*5 -0\n    yes y Y no n N\n");
    const std::vector<int> ints = {INT_MIN, INT_MAX, 7, 5, 0};
    for (int expected : ints) {
        int v = 99;
        int at_end = 7;
        REC_1I(v, 1, at_end);
        EXPECT_EQ(at_end, 0);
        EXPECT_EQ(v, expected);
    }
    const std::vector<int> yn = {1, 1, 1, 0, 0};
    for (int expected : yn) {
        int iv = -1;
        bool lv = expected == 0;
        REC_YN(iv, lv);
        EXPECT_EQ(iv, expected);
        EXPECT_EQ(lv, expected == 1);
    }
    bool lv = true;
    REC_LOG(lv);
    EXPECT_FALSE(lv);
}

TEST_F(Scanner, MalformedFieldsAreReportedWithTheirCode) {
    enum Reader { Real, Int, YesNo, Logical };
    struct Case {
        const char* field;
        Reader reader;
        int code;
        const char* reason;  // the line after an error 2
    };
    const char* kNaN = "not a number";
    const char* kRange = "value out of range";
    const std::vector<Case> cases = {
        {"2*", Real, 3, nullptr},
        {"*5", Real, 1, nullptr},
        {"1.2.3", Real, 2, kNaN},
        {"0*5", Real, 1, nullptr},
        {"a*5", Real, 2, kNaN},
        {"1x", Real, 2, kNaN},
        {"-", Real, 3, nullptr},
        {".", Real, 2, kNaN},
        {"e5", Real, 2, kNaN},
        {"-.e1", Real, 2, kNaN},
        {"1e999", Real, 2, kRange},
        {"1/0", Real, 2, "division by zero"},
        {"0/0", Real, 2, "division by zero"},
        {"1e300/1e-300", Real, 2, kRange},
        {"9999999999*1", Real, 2, kRange},
        {"nz=", Real, 3, nullptr},
        {"12a", Int, 2, kNaN},
        {"2147483648", Int, 2, kRange},
        {"-2147483649", Int, 2, kRange},
        {"99999999999999999999", Int, 2, kRange},
        {"1.5", Int, 2, "integer expected, not a real"},
        {"-", Int, 3, nullptr},
        {"2*7", Int, 0, nullptr},
        {"t", YesNo, 4, nullptr},
        {"maybe", Logical, 4, nullptr},
    };
    const char* kNames[] = {"rec_nr", "rec_1i", "rec_yn", "rec_log"};
    const char* kMessages[] = {
        nullptr,
        " Error: repetition factor without a multiplicator.",
        " Error: invalid character in the field of an integer.",
        " Error: no more space in the field to read input value.",
        " Error: only y (or n) character is allowed as input",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string record = "    " + std::string(c.field);
        fresh(record + "\n");
        const int status = stop_status([&] {
            double r = 0;
            int i = 0, n = 0, at_end = 0;
            bool l = false;
            switch (c.reader) {
            case Real: REC_NR(r, n, 1, at_end); break;
            case Int: REC_1I(i, 1, at_end); break;
            case YesNo: REC_YN(i, l); break;
            case Logical: REC_LOG(l); break;
            }
        });
        EXPECT_EQ(status, kExitFatal);
        EXPECT_EQ(Mod_TracErr.nerr, 1);
        Lines expected;
        if (c.code > 0)
            expected = {"", "", std::string(" In subroutine ") + kNames[c.reader],
                        kMessages[c.code]};
        if (c.reason != nullptr)
            expected.push_back(std::string(" Reason: ") + c.reason);
        const Lines tail_lines = {" for input line      1:", " **************", ""};
        expected.insert(expected.end(), tail_lines.begin(), tail_lines.end());
        const Lines rec =
            record_block(record, 5, 4 + static_cast<int>(std::string(c.field).size()));
        expected.insert(expected.end(), rec.begin(), rec.end());
        EXPECT_EQ(listing_lines(), expected);
    }
}

TEST_F(Scanner, FieldsRecordsAndListEnds) {
    std::string long_record = "1234 abc";
    long_record.resize(71, ' ');
    long_record += "zIGNORED"; // column 72 holds z; what follows is never looked at
    fresh("# comment record\n"
          "    NZ=79 nz= 79 (2,3) Upper\n" +
          long_record +
          "\n"
          "#x\n"
          "    x#y\n"
          "end skipped\n"
          "    a : b\n"
          "    c : d\n"
          "    e\n"
          "END of list\n"
          "    f\n");
    EXPECT_EQ(field(), "79");
    EXPECT_EQ(input_buffer.nrec_inp, 1); // the comment is not counted
    EXPECT_EQ(field(), "");              // "nz=" then a blank
    EXPECT_EQ(field(), "79");
    EXPECT_EQ(field(), "2,3");
    EXPECT_EQ(field(), "upper");
    EXPECT_EQ(field(), "abc"); // the label zone holds digits: not a field
    EXPECT_EQ(input_buffer.inplab, "1234");
    EXPECT_EQ(field(), "z");
    EXPECT_EQ(input_buffer.icol_first, 72);
    EXPECT_EQ(input_buffer.icol_last, 72);
    EXPECT_EQ(field(), "x#y");
    EXPECT_EQ(input_buffer.nrec_inp, 3);
    EXPECT_EQ(list_end(0), -1);     // "end " reported to a reporting reader ...
    EXPECT_EQ(field(0), "skipped"); // ... which then reads on in columns 5-72
    EXPECT_EQ(field(0), "a");
    EXPECT_EQ(list_end(0), 1); // ":" for a reporting reader
    EXPECT_EQ(field(0), "b");
    EXPECT_EQ(field(1), "c");
    EXPECT_EQ(field(1), "e"); // a passing reader skips the rest of the record after ":"
    EXPECT_EQ(field(1), "f"); // and skips an "end " record whole
    EXPECT_EQ(input_buffer.nrec_inp, 9);
    EXPECT_TRUE(listing_lines().empty());
}

TEST_F(Scanner, ListEndLeavesValuesUnchangedAndNextRecordRestarts) {
    fresh("    : 5 6\n    7\n");
    double v = -1.0;
    int nrep = -1;
    int at_end = 0;
    REC_NR(v, nrep, 0, at_end);
    EXPECT_EQ(at_end, 1);
    EXPECT_EQ(v, -1.0);
    EXPECT_EQ(nrep, -1);
    int i = -1;
    REC_1I(i, 0, at_end);
    EXPECT_EQ(i, 5);
    scanner_next_record(); // the rest of the record is not read
    REC_1I(i, 0, at_end);
    EXPECT_EQ(i, 7);
}

TEST_F(Scanner, LengthRules) {
    // Minimum length: report and stop.
    fresh("    ab\n");
    int at_end = 0;
    int nlen = 3;
    EXPECT_EQ(stop_status([&] { FIN_CH(at_end, 0, nlen); }), kExitFatal);
    EXPECT_EQ(nlen, 3);
    Lines expected = {" In subroutine fin_ch ", "", " for input line      1:", " **************",
                      ""};
    Lines rec = record_block("    ab", 5, 6);
    expected.insert(expected.end(), rec.begin(), rec.end());
    expected.push_back("");
    expected.push_back(" underlined string has not enough characters");
    EXPECT_EQ(listing_lines(), expected);

    // Maximum length: a warning, the field is kept whole and nlen keeps the maximum.
    fresh("    abcdefghij next\n");
    nlen = -4;
    FIN_CH(at_end, 0, nlen);
    EXPECT_EQ(nlen, 4);
    EXPECT_EQ(current_field(), "abcdefghij");
    expected = {" In subroutine fin_ch ", "", " for input line      1:", " **************", ""};
    rec = record_block("    abcdefghij next", 5, 14);
    expected.insert(expected.end(), rec.begin(), rec.end());
    expected.push_back("");
    expected.push_back(" underlined string has too many charcters");
    EXPECT_EQ(listing_lines(), expected);
    nlen = -8;
    FIN_CH(at_end, 0, nlen);
    EXPECT_EQ(nlen, 4); // the field's own length
    EXPECT_EQ(current_field(), "next");
}

TEST_F(Scanner, UnknownKeywordReport) {
    fresh("    elec magn\n");
    EXPECT_EQ(field(), "elec");
    EXPECT_EQ(field(), "magn");
    EXPECT_EQ(stop_status([] { FIN_PL(); }), kExitFatal);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    Lines expected = {
        "", " Error was detected in input line      1:", " ********************************", ""};
    const Lines rec = record_block("    elec magn", 10, 13);
    expected.insert(expected.end(), rec.begin(), rec.end());
    EXPECT_EQ(listing_lines(), expected);
}

TEST_F(Scanner, EndOfFileIsAFatalReportNamingTheFile) {
    fresh("    1\n");
    DEBUG_SUBNAM(true, "ini_at1");
    double v = 0;
    int nrep = 0;
    int at_end = 0;
    REC_NR(v, nrep, 0, at_end);
    EXPECT_EQ(stop_status([&] { REC_NR(v, nrep, 0, at_end); }), kExitFatal);
    const Lines all = listing_lines();
    const std::string where =
        " End of file on unit    5 (file " + file("deck.f05") + ") after input line     1";
    EXPECT_NE(std::find(all.begin(), all.end(), where), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), std::string(" ") + pad("    1", 72)), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), " (line 1 of " + file("deck.f05") + ")"),
              all.end());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), " FATAL ERROR JOB ENDED ????????????????????");

    // Also in looping mode, and on an empty deck: no record of another file passes for the
    // deck's last one.
    fresh("");
    input_buffer.inprec = pad("    ne 3600", 72);  // a driver record read before
    input_buffer.nrec_inp = 1;
    Mod_TracErr.lloop = true;
    EXPECT_EQ(stop_status([] { field(); }), kExitFatal);
    const Lines empty = listing_lines();
    EXPECT_NE(std::find(empty.begin(), empty.end(), " No record was read from this file."),
              empty.end());
    for (const std::string& l : empty)
        EXPECT_EQ(l.find("ne 3600"), std::string::npos) << l;
}

// Physical lines: comments count in the file's line numbers, not in the input line; tabs
// expand to the next column 8k + 1; a byte-order mark before the first record is dropped.
TEST_F(Scanner, RecordsAreLocatedInTheirFileAndTabsExpanded) {
    fresh("\xEF\xBB\xBF# comment\n# another\n\t5\t7\n    x\n");
    EXPECT_EQ(field(), "5");
    EXPECT_EQ(input_buffer.icol_first, 9);  // not in the label zone
    EXPECT_EQ(field(), "7");
    EXPECT_EQ(input_buffer.icol_first, 17);
    EXPECT_EQ(input_buffer.line_file, 3);
    EXPECT_EQ(input_buffer.nrec_inp, 1);
    int v = 0;
    int at_end = 0;
    EXPECT_EQ(stop_status([&] { REC_1I(v, 1, at_end); }), kExitFatal);
    Lines expected = {"", "", " In subroutine rec_1i",
                      " Error: invalid character in the field of an integer.",
                      " Reason: not a number", " for input line      2:", " **************", ""};
    const Lines rec = record_block("    x", 5, 5, 4);
    expected.insert(expected.end(), rec.begin(), rec.end());
    EXPECT_EQ(listing_lines(), expected);

    // A byte-order mark before the first record is no part of its first field.
    fresh("\xEF\xBB\xBF    12\n");
    v = 0;
    REC_1I(v, 1, at_end);
    EXPECT_EQ(v, 12);
}

} // namespace
} // namespace krv
