// Routine-name stack, debug list and error reports: exact listing layouts, the stack rules and
// the looping-mode behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv {
namespace {

using Lines = std::vector<std::string>;

// One arrow cell of a printed calling sequence; arrow and name cells alternate after " MAIN".
const std::string kArrow = " --->               ";
const std::string kStars40 = " ****************************************";
const std::string kFatal = " FATAL ERROR JOB ENDED ????????????????????";

// Pads a name with blanks, or cuts it, to the 20 characters in which the stack stores it, so
// expected lines match to the last trailing blank.
std::string n20(const std::string& s) {
    std::string r = s;
    r.resize(20, ' ');
    return r;
}

class Trace : public test::ListingTest {
  protected:
    // Leaves the names on the stack in call order, the last one on top, as nested routines would
    // that have not yet returned.
    static void push(const std::vector<std::string>& names) {
        for (const std::string& n : names)
            DEBUG_SUBNAM(true, n);
    }
};

// ---- report layouts -------------------------------------------------------------------------

TEST_F(Trace, NonFatalReportLayouts) {
    // WR_ERO prints an orbital's label, not its number. Only index 3 gets a readable label here,
    // so passing on any other index would show in the expected line.
    set_orbital_label_source([](int i) { return std::string(i == 3 ? "  2p-1] " : "????????"); });
    struct Case {
        const char* what;
        std::function<void()> report;
        Lines expected;
    };
    // Most reports take the routine name from the top of the stack and pad it to 20 characters.
    // The expected lines below also fix the exceptions: WR_ERO has no blank before the name and a
    // shorter row of stars, and WR_ERX prints the name it is given, unpadded. Double values have a
    // mantissa below 1 with ten digits and a D exponent, so 12.3456789 appears as
    // 0.1234567890D+02.
    const std::string head_a = std::string(" Error in programme ") + n20("rkirdf");
    const std::string head_b = std::string(" Error in subroutine ") + n20("rkirdf");
    const std::vector<Case> cases = {
        {"WR_ERM",
         [] { WR_ERM(false, false, "Grid too short"); },
         {"", head_a, kStars40, " Grid too short"}},
        {"WR_ERI",
         [] { WR_ERI(false, false, "norb", -42, "too many orbitals"); },
         {"", head_a, kStars40, "         -42 was the value of the integer variable norb",
          " too many orbitals"}},
        {"WR_ERI2",
         [] { WR_ERI2(false, false, "i", 7, "j", 123456789, "pair out of range"); },
         {"", head_a, kStars40, "                7 was the value of the integer variable i",
          " and    123456789 was the value of the integer variable j", " pair out of range"}},
        {"WR_ERD",
         [] { WR_ERD(false, false, "rnuc", 12.3456789, "radius too large"); },
         {"", head_a, kStars40,
          " 0.1234567890D+02 was the value of the double precision variable rnuc",
          " radius too large"}},
        {"WR_ERD negative",
         [] { WR_ERD(false, false, "x", -0.5, "m"); },
         {"", head_a, kStars40,
          "-0.5000000000D+00 was the value of the double precision variable x", " m"}},
        {"WR_ERL",
         [] { WR_ERL(false, false, "oper", "xyzw", "unknown operator"); },
         {"", head_b, kStars40, " xyzw was the value of the character variable oper",
          " unknown operator"}},
        {"WR_ERO",
         [] { WR_ERO(false, false, 3, "has no node"); },
         {"", std::string(" Error in subroutine") + n20("rkirdf"), " **************************",
          "for orbital   2p-1]  has no node"}},
        {"WR_ERX",
         [] { WR_ERX(false, false, "sdispl", "no solution found"); },
         {"", " Error in programme sdispl", kStars40, " no solution found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The error count returns to zero for each case, which is why every case can expect nerr
        // to be exactly 1. The name is pushed again because the reset also empties the stack.
        reset_trace_state();
        DEBUG_SUBNAM(true, "rkirdf");
        // All cases write to the same listing, so only the lines added after this point are
        // compared.
        const std::size_t before = listing_lines().size();
        c.report();
        const Lines all = listing_lines();
        EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.expected);
        EXPECT_EQ(Mod_TracErr.nerr, 1);
        // Outside looping mode a report is counted but marks no state as failed.
        EXPECT_FALSE(Mod_TracErr.lfail[1]);
    }
}

// A sequence of n names takes 2n cells, an arrow before each name, printed three to a line. Lines
// after the first begin with five blanks in place of " MAIN". Seven names give 14 cells, hence
// five lines with two cells on the last, and since three is odd, lines start in turn with an arrow
// and with a name.
TEST_F(Trace, CallingSequenceLayout) {
    const std::string a = n20("in1_kwrvzoq"), b = n20("nucpot_bld"), c = n20("v11coe");
    struct Case {
        std::vector<std::string> names;
        Lines layout;
    };
    const std::vector<Case> cases = {
        {{"drizoq"}, {" MAIN" + kArrow + n20("drizoq")}},
        {{"in1_kwrvzoq", "nucpot_bld", "v11coe"},
         {" MAIN" + kArrow + a + kArrow, "     " + b + kArrow + c}},
        {{"n1", "n2", "n3", "n4", "n5", "n6", "n7"},
         {" MAIN" + kArrow + n20("n1") + kArrow,
          std::string("     ") + n20("n2") + kArrow + n20("n3"),
          "     " + kArrow + n20("n4") + kArrow,
          std::string("     ") + n20("n5") + kArrow + n20("n6"), "     " + kArrow + n20("n7")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.names.size());
        reset_trace_state();
        push(k.names);
        const std::size_t before = listing_lines().size();
        WR_TRACE(false, true);
        // The heading names the top of the stack, which is also the last name in the sequence.
        Lines expected = {"", std::string(" The calling sequence to subroutine ") +
                                  n20(k.names.back()) + " was"};
        expected.insert(expected.end(), k.layout.begin(), k.layout.end());
        const Lines all = listing_lines();
        EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), expected);
    }
}

// With no name on the stack, "  MAIN" takes the routine's place in the head. The second argument
// asks for the calling sequence, but there is none to print and not even its heading appears.
TEST_F(Trace, EmptyStackNamesMainAndPrintsNoSequence) {
    WR_ERM(false, true, "nothing pushed");
    EXPECT_EQ(listing_lines(),
              (Lines{"", " Error in programme   MAIN              ", kStars40, " nothing pushed"}));
}

// For WR_ERM and WR_ERX the first argument makes the report fatal and the second adds the calling
// sequence. WR_ERH, WR_EDI and WR_TRMATH take no fatal flag and end the run in each call here.
TEST_F(Trace, FatalReportsEndTheRun) {
    DEBUG_SUBNAM(true, "cwig3j");
    EXPECT_EQ(stop_status([] { WR_ERM(true, true, "bad argument"); }), kExitFatal);
    EXPECT_EQ(tail(6),
              (Lines{" bad argument", "",
                     std::string(" The calling sequence to subroutine ") + n20("cwig3j") + " was",
                     " MAIN" + kArrow + n20("cwig3j"), "", kFatal}));

    // This also empties the name stack: the later sequences show only the name pushed just before
    // them, without cwig3j.
    fresh_listing();
    EXPECT_EQ(stop_status([] { WR_ERH(false, "max_coul", "Mod_CofAng", "List too short"); }),
              kExitFatal);
    EXPECT_EQ(tail(4), (Lines{" List too short", " Increase value of max_coul in file Mod_CofAng",
                              "", kFatal}));

    fresh_listing();
    // WR_TRMATH prints the sequence under a heading of its own that names no routine.
    DEBUG_SUBNAM(true, "rint");
    EXPECT_EQ(stop_status([] { WR_TRMATH(); }), kExitFatal);
    EXPECT_EQ(tail(5), (Lines{"", " The calling sequence to this program was",
                              " MAIN" + kArrow + n20("rint"), "", kFatal}));

    fresh_listing();
    DEBUG_SUBNAM(true, "zoq_comp");
    // The head and the heading of the sequence carry the name passed in, hfszoq, while the
    // sequence itself comes from the stack and ends with zoq_comp.
    EXPECT_EQ(stop_status([] { WR_ERX(true, true, "hfszoq", "no such level"); }), kExitFatal);
    EXPECT_EQ(tail(9), (Lines{"", " Error in programme hfszoq", kStars40, " no such level", "",
                              " The calling sequence to subroutine hfszoq was",
                              " MAIN" + kArrow + n20("zoq_comp"), "", kFatal}));

    fresh_listing();
    EXPECT_EQ(stop_status([] {
                  WR_EDI(false, "maxorb", 130, "Mod_deforbit", "norb", 131, "Too many orbitals");
              }),
              kExitFatal);
    // Both numbers are right-adjusted in ten columns inside their brackets. The message names the
    // limit to raise, its file and the value it has to exceed.
    EXPECT_EQ(tail(5), (Lines{" Too many orbitals",
                              " Increase the value of maxorb (       130) in the file Mod_deforbit",
                              " to be larger than norb (       131)", "", kFatal}));
}

// Statuses 1 to 3 have texts of their own, and other values, negative ones included, share the
// last text. The texts have a common width of 45 characters, so the trailing blanks in the table
// count in the comparison.
TEST_F(Trace, AllocationFailureReasons) {
    struct Case {
        int status;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {1, "Error in system routine attempting allocation"},
        {2, "An invalid data object has been specified    "},
        {3, "Error in system routine and invalid object   "},
        {4, "Unknown error type, check library reference  "},
        {-7, "Unknown error type, check library reference  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        fresh_listing();
        EXPECT_EQ(stop_status([&] { WR_ALLOC("wk1, wk2", c.status); }), kExitFatal);
        const Lines all = listing_lines();
        ASSERT_EQ(all.size(), 5u);
        // The status is right-adjusted in five columns: a one-digit value needs four blanks before
        // it and -7 needs three.
        EXPECT_EQ(all[1], " Error # " + std::string(c.status < 0 ? "   " : "    ") +
                              std::to_string(c.status) +
                              " encountered when trying to open array(s) wk1, wk2");
        EXPECT_EQ(all[2], std::string(" ") + c.reason);
        EXPECT_EQ(all[4], kFatal);
    }
}

// Dense blocks: silent up to order 2000, a note on the listing and standard error above it,
// a fatal report when the matrix exceeds the machine's memory (here 1 GiB).
TEST_F(Trace, LargeDenseBlocksAreAnnouncedImpossibleOnesRefused) {
    // A fixed memory size makes the refusal independent of the machine that runs the test.
    set_memory_size_source([]() -> long long { return 1LL << 30; });
    struct Case {
        long long n;
        const char* note;  // nullptr: nothing; "" : fatal
    };
    // A block of order n takes 8 * n * n bytes. Order 2001 needs 32032008 bytes, or 30.5 MB of
    // 1048576 bytes each; 11585 needs 1073697800, just under the 1073741824 available, although it
    // rounds to 1024.0 MB; 13322 needs about 1354 MB.
    const std::vector<Case> cases = {
        {2000, nullptr},
        {2001, " Note: the test block is a dense matrix of 2001 x 2001 doubles (30.5 MB); "
               "building and diagonalising it takes long"},
        {11585, " Note: the test block is a dense matrix of 11585 x 11585 doubles (1024.0 MB); "
                "building and diagonalising it takes long"},  // just below 1 GiB
        {13322, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        fresh_listing();
        // The null test has to come first, since a null note means that silence is expected and
        // must not be dereferenced.
        if (c.note != nullptr && *c.note == '\0') {  // 1.4 GB of 1 GiB: refused
            EXPECT_EQ(stop_status([&] { check_dense_block("test block", c.n); }), kExitFatal);
            const std::string all = [&] {
                std::string t;
                for (const std::string& l : listing_lines()) t += l + "\n";
                return t;
            }();
            // The refusal begins with the block's name capitalised, while the note uses it as it
            // was passed in.
            EXPECT_NE(all.find(" The test block needs a dense matrix of 13322 x 13322 doubles "
                               "(1354.0 MB), more than the machine's memory (1024.0 MB)"),
                      std::string::npos)
                << all;
            continue;
        }
        ::testing::internal::CaptureStderr();
        // Standard error is captured around this one call, so that the note can be checked in both
        // places, or its absence for the silent case.
        check_dense_block("test block", c.n);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const Lines all = listing_lines();
        if (c.note == nullptr) {
            EXPECT_TRUE(all.empty());
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(all, (Lines{"", c.note}));
            EXPECT_EQ(err, std::string(c.note) + "\n");
        }
    }
    // The source is global, so the fixed size is removed before other tests run.
    set_memory_size_source(nullptr);
}

// WR_OPEN translates an open status into text and then says whether the unit is connected. With an
// unconnected unit and no failed open to describe, the report has eight lines; a file name adds a
// ninth.
TEST_F(Trace, OpenFailureReport) {
    struct Case {
        int status;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {10, "Trying to open as new an existing file"},
        {24, "OPEN specifier does not match file attribute"},
        {29, "File with given name does not exist"},
        {107, "File exist and STATUS=NEW was specified on OPEN"},
        {fio::kIostatDenied, "No permission to open the file as asked (read-only?)"},
        {5, "Undecoded status error in OPEN, see your library manual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        fresh_listing();
        EXPECT_EQ(stop_status([&] { WR_OPEN(5, c.status); }), kExitFatal);
        const Lines all = listing_lines();
        ASSERT_EQ(all.size(), 8u);
        EXPECT_EQ(all[0], "");
        // The status is right-adjusted in five columns, so 107 is preceded by two padding blanks
        // and 5 by four.
        EXPECT_EQ(all[1], " Error # " + std::string(5 - std::to_string(c.status).size(), ' ') +
                              std::to_string(c.status) +
                              " encountered when trying to open file with unit number    5");
        EXPECT_EQ(all[2], std::string(" ") + pad(c.reason, 55));
        EXPECT_EQ(all[3], "");
        EXPECT_EQ(all[4], " File with unit number    5");
        EXPECT_EQ(all[5], " was not open ");
        EXPECT_EQ(all[7], kFatal);
    }
    // An open unit names its file in 80 columns.
    fresh_listing();
    // The unit has to be open for this form of the report, which replaces " was not open " and
    // adds the connected file's name.
    ASSERT_EQ(fio::open(11, file("other.dat"), fio::Status::Unknown), 0);
    EXPECT_EQ(stop_status([] { WR_OPEN(11, 24); }), kExitFatal);
    const Lines all = listing_lines();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[4], " File with unit number   11");
    EXPECT_EQ(all[5], " was open and connected to file ");
    EXPECT_EQ(all[6], std::string(" ") + pad(file("other.dat"), 80));

    // A failed open names its file and the system's reason after the report's own lines.
    struct Failed {
        std::string name;
        fio::Status status;
        const char* reason;
    };
    // Opening with status New can only fail as wanted if the file already exists, so it is written
    // first.
    dir_.write("there.dat", "x\n");
    const std::vector<Failed> failed = {
        {file("missing.dat"), fio::Status::Old, "No such file or directory"},
        {file("there.dat"), fio::Status::New, "File exists"},
        {dir_.path().string(), fio::Status::Unknown, "Is a directory"},
    };
    for (const Failed& f : failed) {
        SCOPED_TRACE(f.name);
        fresh_listing();
        // The report receives only the unit and the status, so the file name and the system's
        // reason it prints must come from what fio kept of this failed open.
        const int ios = fio::open(12, f.name, f.status);
        ASSERT_NE(ios, 0);
        EXPECT_EQ(stop_status([&] { WR_OPEN(12, ios); }), kExitFatal);
        const Lines all = listing_lines();
        ASSERT_EQ(all.size(), 9u);
        EXPECT_EQ(all[5], " was not open ");
        EXPECT_EQ(all[6], " File: " + f.name + " (" + f.reason + ")");
        EXPECT_EQ(all[8], kFatal);
    }
}

// ---- the stack ------------------------------------------------------------------------------

TEST_F(Trace, NamesAreFittedToTwentyCharactersAndLeftAdjusted) {
    // Leading blanks go first and the name is then cut or padded to 20 characters.
    DEBUG_SUBNAM(true, "   lead");
    DEBUG_SUBNAM(true, "a_very_long_routine_name_indeed");
    ASSERT_EQ(Mod_TracErr.nsub, 2);
    // Entries are counted from 1, so labsub[nsub] is the top of the stack.
    EXPECT_EQ(Mod_TracErr.labsub[1], n20("lead"));
    EXPECT_EQ(Mod_TracErr.labsub[2], "a_very_long_routine_");
    // Because both sides are cut before they are compared, names that share their first 20
    // characters count as the same name.
    DEBUG_SUBNAM(false, "a_very_long_routine_name_indeed"); // compared after the same fitting
    DEBUG_SUBNAM(false, "lead");
    EXPECT_EQ(Mod_TracErr.nsub, 0);
    EXPECT_EQ(Mod_TracErr.nerr, 0);

    push({"x", "y"});
    DEBUG_SUBNAM(true, "      "); // a blank name empties the stack
    EXPECT_EQ(Mod_TracErr.nsub, 0);
    EXPECT_TRUE(listing_lines().empty());
}

TEST_F(Trace, FiftyNinePushesWorkTheSixtiethIsFatal) {
    // The stack has 60 places, but a caller can fill only 59 of them. The last is kept for
    // debug_subnam or debug_ini itself, so that the overflow report can show its own name on top
    // of a full stack.
    for (int i = 1; i <= 59; ++i)
        DEBUG_SUBNAM(true, std::string("r") + std::to_string(i));
    EXPECT_EQ(Mod_TracErr.nsub, 59);
    EXPECT_TRUE(listing_lines().empty());
    EXPECT_EQ(stop_status([] { DEBUG_SUBNAM(true, "r60"); }), kExitFatal);
    const Lines all = listing_lines();
    ASSERT_GE(all.size(), 8u);
    EXPECT_EQ(all[1], std::string(" Error in programme ") + n20("debug_subnam"));
    EXPECT_EQ(all[3], " Not enough space to store program names");
    EXPECT_EQ(all[4], " Increase value of maxsub in file Mod_TracErr");
    EXPECT_EQ(all[6],
              std::string(" The calling sequence to subroutine ") + n20("debug_subnam") + " was");
    // 120 cells, three per line: 40 lines; the last one ends with the top entry.
    EXPECT_EQ(all[7], " MAIN" + kArrow + n20("r1") + kArrow);
    // The 59 names and debug_subnam make 60 entries and 120 cells, so the sequence fills 40 lines,
    // from index 7 to index 46.
    EXPECT_EQ(all[7 + 39], std::string("     ") + n20("r59") + kArrow + n20("debug_subnam"));
    EXPECT_EQ(all.back(), kFatal);

    // The same through DEBUG_INI, which names itself on top.
    fresh_listing();
    for (int i = 1; i <= 59; ++i) DEBUG_SUBNAM(true, "r" + std::to_string(i));
    int level = 0;
    // The limit is the same as for DEBUG_SUBNAM, but the head must name debug_ini, since that is
    // the routine that ran out of space.
    EXPECT_EQ(stop_status([&] { DEBUG_INI("r60", level); }), kExitFatal);
    EXPECT_EQ(listing_lines()[1], " Error in programme " + n20("debug_ini"));
}

// A pop must name the entry on top. On a mismatch two reports follow: the first, under the name on
// top, shows the name that was asked for; the second, after debug_subnam has put itself on the
// stack, shows the name that was stored, and ends the run. The count still stands at 1 after both.
TEST_F(Trace, PopMismatchGivesCountedThenFatalReport) {
    push({"outer", "inner"});
    EXPECT_EQ(stop_status([] { DEBUG_SUBNAM(false, "other"); }), kExitFatal);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    const Lines expected = {
        "",
        std::string(" Error in subroutine ") + n20("inner"),
        kStars40,
        " other was the value of the character variable subnam",
        " was the subroutine name when calling debug_subnam",
        "",
        std::string(" Error in subroutine ") + n20("debug_subnam"),
        kStars40,
        std::string(" ") + n20("inner") + " was the value of the character variable labsub",
        " was the subroutine name stored in labsub",
        "",
        std::string(" The calling sequence to subroutine ") + n20("debug_subnam") + " was",
        " MAIN" + kArrow + n20("outer") + kArrow,
        std::string("     ") + n20("inner") + kArrow + n20("debug_subnam"),
        "",
        kFatal,
    };
    EXPECT_EQ(listing_lines(), expected);
}

// With nothing to compare against, "  MAIN" stands for the top entry and the pop is treated as a
// mismatch, not ignored.
TEST_F(Trace, PopOnEmptyStackIsReported) {
    EXPECT_EQ(stop_status([] { DEBUG_SUBNAM(false, "orphan"); }), kExitFatal);
    const Lines all = listing_lines();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[1], std::string(" Error in subroutine ") + n20("  MAIN"));
    EXPECT_EQ(all[3], " orphan was the value of the character variable subnam");
    EXPECT_EQ(all.back(), kFatal);
}

// A NameGuard pushes its name when constructed and pops it at the end of its scope. Nested guards
// are destroyed in reverse order, which is the order the stack demands.
TEST_F(Trace, NameGuardScopes) {
    {
        NameGuard g("scfkrv");
        EXPECT_EQ(Mod_TracErr.labsub[1], n20("scfkrv"));
        {
            NameGuard h("rkirdf");
            EXPECT_EQ(Mod_TracErr.nsub, 2);
        }
        EXPECT_EQ(Mod_TracErr.nsub, 1);
    }
    EXPECT_EQ(Mod_TracErr.nsub, 0);

    // Unwinding: no report, and the stack is back to the catch site's depth even though an
    // inner routine released its guard and a callee's name was left on top.
    DEBUG_SUBNAM(true, "drizoq");
    // The depth is 1 on entry and reaches 4: scfkrv, in4_kwrvzoq and callee are added. An ordinary
    // pop of scfkrv would find callee on top and end the run, so during unwinding the guard cuts
    // the stack back to its starting depth without comparing names.
    try {
        NameGuard g("scfkrv");
        NameGuard h("in4_kwrvzoq");
        h.release();
        DEBUG_SUBNAM(true, "callee");
        throw std::runtime_error("abandon");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Mod_TracErr.nsub, 1);
    EXPECT_EQ(Mod_TracErr.labsub[1], n20("drizoq"));
    EXPECT_TRUE(listing_lines().empty());

    // release() leaves the name for the caller to pop.
    {
        NameGuard g("in1_kwrvzoq");
        g.release();
    }
    // The name outlives its guard and lies above drizoq, so the caller has to pop it by name to
    // restore the depth of 1.
    EXPECT_EQ(Mod_TracErr.nsub, 2);
    DEBUG_SUBNAM(false, "in1_kwrvzoq");

    // A callee that forgot its pop makes the guard's pop a mismatch.
    EXPECT_EQ(stop_status([] {
                  // The scope ends normally here, so the guard pops with the full name check,
                  // finds leaky on top and causes the mismatch report. Cutting the stack back
                  // silently is kept for exceptions, so a forgotten pop still comes to light.
                  NameGuard g("mesh_build");
                  DEBUG_SUBNAM(true, "leaky");
              }),
              kExitFatal);
    // The listing was empty until now, so index 3 is the value line of the first of the two
    // mismatch reports, after a blank, the head and the stars.
    EXPECT_EQ(listing_lines()[3], std::string(" ") + n20("mesh_build") +
                                      " was the value of the character variable subnam");
}

// ---- debug list -----------------------------------------------------------------------------

TEST_F(Trace, DebugListLevelsAndBanners) {
    // The list consists of pairs of a routine name and a level, closed by the colon. The levels
    // min, med and maximum are stored as 1, 2 and 3.
    deck("    scfkrv min alloc maximum hdikrv med :\n");
    DEBUG_PRG();
    ASSERT_EQ(Mod_TracErr.nout, 3);
    EXPECT_EQ(Mod_TracErr.nsub, 0); // debug_prg popped itself
    // The second pair, alloc with maximum, is entry 2 because the table is counted from 1.
    EXPECT_EQ(Mod_TracErr.levout[2], 3);

    int level = -1;
    // DEBUG_INI pushes the name, looks up its level and stores that in levsub beside the name. A
    // later pop can then bring back the level of the routine below.
    DEBUG_INI("scfkrv", level);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(Mod_TracErr.levsub[1], 1);
    int inner = -1;
    // A name matches when it is contained in a listed one, so the entry scfkrv also switches on
    // output for scf.
    DEBUG_INI("scf", inner); // substring of a listed name
    EXPECT_EQ(inner, 1);
    DEBUG_SUBNAM(false, "scf");
    EXPECT_EQ(Mod_TracErr.idebug, 1); // back to the level of the new top
    DEBUG_SUBNAM(false, "scfkrv");
    EXPECT_EQ(Mod_TracErr.idebug, 0);
    int other = -1;
    DEBUG_INI("rkirdf", other);
    // A routine that is not listed gets level 0 and prints no banner on entry or exit, which is
    // why rkirdf is missing from the expected lines.
    EXPECT_EQ(other, 0);
    DEBUG_SUBNAM(false, "rkirdf");

    const Lines expected = {
        "",
        std::string(" ++++++ Since idebug= 1 more outputs will occur in routine ") + n20("scfkrv"),
        "",
        std::string(" ++++++ Since idebug= 1 more outputs will occur in routine ") + n20("scf"),
        std::string(" ++++++ End of debuging and standard outputs in routine ") + n20("scf"),
        std::string(" ++++++ End of debuging and standard outputs in routine ") + n20("scfkrv"),
    };
    EXPECT_EQ(listing_lines(), expected);

    int blank = -1;
    push({"a", "b"});
    DEBUG_INI("   ", blank); // a blank name empties the stack
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(Mod_TracErr.nsub, 0);

    // A guard with a level variable of its own.
    {
        int mylevel = 0;
        NameGuard g("hdikrv", mylevel);
        // The level med gives 2, and it goes to the guard's own variable instead of one shared
        // with other routines.
        EXPECT_EQ(mylevel, 2);
    }
    EXPECT_EQ(Mod_TracErr.nsub, 0);
}

TEST_F(Trace, DebugListWithoutEntriesAndItsErrors) {
    deck("    : scfkrv min\n");
    // A count left from an earlier list must not survive: DEBUG_PRG has to clear it even when the
    // new list is empty. What follows the colon is not taken as an entry, so scfkrv gets level 0.
    Mod_TracErr.nout = 2;
    DEBUG_PRG(); // starts with a list end: no list, every name blank
    int level = -1;
    DEBUG_INI("scfkrv", level);
    EXPECT_EQ(level, 0);

    struct Case {
        const char* deck;
        const char* last_message;
    };
    // There are three ways to fail on the level: "mx" is shorter than the minimum length and is
    // caught by the scanner, a list end leaves the name without a level, and "high" is long enough
    // but is no known keyword.
    const std::vector<Case> cases = {
        {"    scfkrv mx\n", " underlined string has not enough characters"},
        {"    scfkrv :\n", " Level of debuging option must be provided"},
        {"    scfkrv high\n", " Unknown key word for the level of the debuging option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        fresh_listing();
        // The previous case stopped in the middle of a record, so the buffer is cleared before the
        // next deck is read.
        reset_input_buffer();
        deck(c.deck);
        EXPECT_EQ(stop_status([] { DEBUG_PRG(); }), kExitFatal);
        const Lines all = listing_lines();
        EXPECT_NE(std::find(all.begin(), all.end(), c.last_message), all.end());
    }
}

// The deck holds 51 pairs, one per record, and the table has room for 50. The last pair stops the
// run, and nout stays at 50 instead of counting an entry that was not stored.
TEST_F(Trace, DebugListHoldsFiftyEntries) {
    std::string text;
    for (int i = 1; i <= 51; ++i)
        text += std::string("    r") + std::to_string(i) + " min\n";
    deck(text + "end\n");
    EXPECT_EQ(stop_status([] { DEBUG_PRG(); }), kExitFatal);
    EXPECT_EQ(Mod_TracErr.nout, 50);
    const Lines all = listing_lines();
    EXPECT_NE(std::find(all.begin(), all.end(), " Increase value of maxout in file Mod_TracErr"),
              all.end());
}

// ---- looping mode ---------------------------------------------------------------------------

TEST_F(Trace, LoopingModeCountsAndAbandonsTheState) {
    Mod_TracErr.lloop = true;
    Mod_TracErr.ilev = 2;
    DEBUG_SUBNAM(true, "scfkrv");
    // A non-fatal report already marks state 2 but lets the calculation continue.
    WR_ERI(false, true, "niter", 40, "no convergence");
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_TRUE(Mod_TracErr.lfail[2]);
    EXPECT_FALSE(Mod_TracErr.lfail[1]);

    // The marks are cleared so that the one checked next can only come from the fatal report.
    Mod_TracErr.lfail = {};
    EXPECT_THROW(WR_ERM(true, true, "diverged"), StateFailure);
    EXPECT_EQ(Mod_TracErr.nerr, 2);
    EXPECT_TRUE(Mod_TracErr.lfail[2]);
    EXPECT_EQ(tail(3), (Lines{"",
                              " FATAL ERROR WHILE LOOPING, run will continue to try to get the "
                              "other eigenstates",
                              " State was # 2"}));
    EXPECT_THROW(WR_ERH(true, "maxsub", "Mod_TracErr", "full"), StateFailure);

    // These end the run in looping mode too.
    EXPECT_EQ(stop_status([] { WR_ERX(true, false, "sdispl", "no solution"); }), kExitFatal);
    // The listing is opened again by hand after each stop. Calling fresh_listing would also empty
    // the name stack in the middle of the test.
    ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);
    EXPECT_EQ(stop_status([] { WR_TRMATH(); }), kExitFatal);
    ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);

    // A non-fatal WR_ERX counts without marking the state.
    Mod_TracErr.lfail = {};
    // Earlier reports have already raised the counter, so the increase is checked and not an
    // absolute value.
    const int nerr = Mod_TracErr.nerr;
    WR_ERX(false, false, "sdispl", "retry");
    EXPECT_EQ(Mod_TracErr.nerr, nerr + 1);
    EXPECT_FALSE(Mod_TracErr.lfail[2]);
}

// Each call to listing adds one line to the page count. The pieces of a list are joined into a
// single line, so two calls take nline from 10 to 12.
TEST_F(Trace, ListingLinesAdvanceThePageCounterAndFallBackToTheConsole) {
    listing_state.nline = 10;
    listing("one");
    listing({"t", "w", "o"});
    EXPECT_EQ(listing_state.nline, 12);
    EXPECT_EQ(listing_lines(), (Lines{"one", "two"}));

    // With the unit closed the text must not be lost: it goes to standard output instead, with a
    // line end added.
    fio::close(io_units.iout);
    testing::internal::CaptureStdout();
    listing(" before the listing is open");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " before the listing is open\n");
}

} // namespace
} // namespace krv
