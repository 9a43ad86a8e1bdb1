// The run frame as a user sees it: driver file, deck, listing, results file and exit status,
// through the executable; file names and the energy-expression / wavefunction opens in-process.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/run/run_files.h"
#include "tests/support/deck_runner.h"
#include "tests/support/scf_records.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;
using krv::test::mask_listing;
using krv::test::RunResult;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++n;
    return n;
}

const std::regex kCaseLine(R"( CPU Time for this case was [ 0-9]{7}[0-9]\.[0-9]{3} seconds)");
const std::regex kTotalLine(R"( Total CPU Time for this job was [ 0-9]{7}[0-9]\.[0-9]{3} seconds)");

// The smallest input of a case: hydrogen with the default nucleus, one configuration, the
// default SCF input.
std::string case_input(const std::string& eol = "\n") {
    std::string s;
    for (const char* r : {"    :", "    n", "    1", "    krv", "    y n y y", "    neg", "    n",
                          "    ener", "    n n :", "    n", "    n", "    n", "    1", "    given",
                          "    1s(1) :", "end", "    1 :", "    n"})
        s += r + eol;
    return s + krv::test::scf_records(1, eol);  // the level's SCF input
}

// The listing comparison masks exactly the varying parts: CPU figures and page date stamps.
TEST(RunFrame, ListingMask) {
    const std::string page_line = std::string(46, ' ') + " 5-Mar-2005 14:03:07     Page    1";
    const std::string in = " CPU Time for this case was       12.345 seconds\n" + page_line +
                           "\n  2 was the value of the integer variable n\n";
    const std::string want = " CPU Time for this case was       # seconds\n" +
                             std::string(46, ' ') + "##-###-#### ##:##:##     Page    1\n" +
                             "  2 was the value of the integer variable n\n";
    EXPECT_EQ(mask_listing(in), want);
}

// ---------------------------------------------------------------------------------------------
// A deck holding only the end card: banner, total line, nothing else.

TEST(RunFrame, EndCardOnlyDeck) {
    JobDir job;
    krv::test::write_job(job, "    : ne 3600\n", "ne", "**\n");
    const RunResult r = job.run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* f : {"atoer.out", "ne.f06", "ne.f07"})
        EXPECT_TRUE(job.exists(f)) << f;
    EXPECT_EQ(job.read("ne.f07"), "");

    const std::vector<std::string> l = lines(job.read("ne.f06"));
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[0], "1");
    const std::string indent(28, ' ');
    // The banner ends with the three indented lines; the end of the run follows at once.
    const std::size_t n = l.size();
    const std::size_t v = n - 7;  // release line
    EXPECT_EQ(l[v].rfind(indent, 0), 0u) << l[v];
    EXPECT_NE(l[v][28], ' ');
    EXPECT_TRUE(contains(l[v], "2005.10")) << l[v];
    EXPECT_EQ(l[v + 1], indent + std::string(27, '*'));
    EXPECT_EQ(l[v + 2], indent + "Version date: Mar. 19, 2005");
    EXPECT_EQ(l[v + 3], "");
    EXPECT_TRUE(std::regex_match(l[v + 4], kTotalLine)) << l[v + 4];
    EXPECT_EQ(l[v + 5], "");
    EXPECT_EQ(l[v + 6], "");
    EXPECT_EQ(count_of(job.read("ne.f06"), "2005.10"), 1);
}

// ---------------------------------------------------------------------------------------------
// Output that cannot be written ends the run with status 1 and says so on standard error; a
// stale listing never passes for this run's.

TEST(RunFrame, UnwritableOutputEndsTheRun) {
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    for (const char* f : {"ne.f06", "ne.f07"}) {
        SCOPED_TRACE(f);
        JobDir job;
        krv::test::write_job(job, "    : ne 3600\n", "ne", "*ne1 one case\n" + case_input() + "**\n");
        std::filesystem::create_symlink("/dev/full", job.path() / f);
        const RunResult r = job.run();
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, std::string(" Error when writing file ") + f + " (unit " +
                                        (f[5] == '6' ? "6" : "7") + "): No space left on device"))
            << r.err;
        if (f[5] == '7') {  // the listing, still writable, says it too
            EXPECT_TRUE(contains(job.read("ne.f06"), " Error when writing file ne.f07")) << r.err;
        }
    }
}

TEST(RunFrame, ReadOnlyOldListingIsNotReused) {
    JobDir job;
    krv::test::write_job(job, "    : ne 3600\n", "ne", "**\n");
    const std::string old = "listing of an earlier run\n";
    job.write("ne.f06", old);
    std::filesystem::permissions(job.path() / "ne.f06", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    const RunResult r = job.run({.unprivileged = true});
    if (r.status == JobDir::kSkipped)
        GTEST_SKIP() << "running as root and unable to drop privileges";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(job.read("ne.f06"), old);
    // The report (on standard output, as the listing cannot be opened) names the file and why.
    EXPECT_TRUE(contains(r.out, "No permission to open the file as asked")) << r.out;
    EXPECT_TRUE(contains(r.out, " File: ne.f06 (Permission denied)")) << r.out;
}

// SIGINT / SIGTERM: the listing and the results file end with the interruption line, the
// status is 128 + the signal.  The deck's one J = 0 block of 3d5 4f7 takes far longer than the
// second the run is given.
TEST(RunFrame, InterruptedRunClosesItsFiles) {
    std::string deck = "*bg1 a long case\n";
    for (const char* r : {"    :", "    n", "    40", "    krv", "    y n y y", "    neg", "    n",
                          "    ener", "    n n :", "    n", "    n", "    n", "    12",
                          "    given", "    3d(5) 4f(7) :", "end", "    0 :", "    n"})
        deck += std::string(r) + "\n";
    deck += krv::test::scf_records(1, "\n") + "**\n";
    for (const auto& [sig, name] : {std::pair{SIGTERM, "SIGTERM (15)"}, std::pair{SIGINT, "SIGINT (2)"}}) {
        SCOPED_TRACE(name);
        JobDir job;
        krv::test::write_job(job, "    : big 3600\n", "big", deck);
        const RunResult r = job.run({.signal = sig, .signal_after_ms = 1000});
        EXPECT_EQ(r.status, 128 + sig) << r.out << r.err;
        const std::string last = std::string(" Run interrupted by signal ") + name +
                                 ": the output ends here";
        const std::vector<std::string> listing = lines(job.read("big.f06"));
        ASSERT_FALSE(listing.empty());
        EXPECT_EQ(listing.back(), last);
        EXPECT_TRUE(contains(job.read("big.f06"), " krvzoq  release"));  // written before
        const std::vector<std::string> results = lines(job.read("big.f07"));
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].rfind(" a long case", 0), 0u) << results[0];
        EXPECT_EQ(results[1], last);
    }
}

// With the listing on another unit, the free-format "unit 6" lines go to standard output, as an
// unopened unit 6 does in gfortran; no file fort.6 appears.
TEST(RunFrame, UnitSixIsStandardOutput) {
    JobDir job;
    krv::test::write_job(job, "    15 16 17 18 19 19 60 ne\n    100\n", "ne",
                         "*t01 only case\n" + case_input() + "**\n");
    const RunResult r = job.run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(job.exists("fort.6"));
    EXPECT_TRUE(contains(r.out, "  amnuc=")) << r.out;
    EXPECT_FALSE(contains(job.read("ne.f06"), "  amnuc="));
}

// ---------------------------------------------------------------------------------------------
// Three cases: one title record each on the results file, one CPU line each on the listing.

TEST(RunFrame, ThreeTitleCards) {
    const std::string long_card = "*ca3" + std::string(" third") + std::string(70, '.') + "XYZW";
    struct Case {
        const char* name;
        std::string eol;
    };
    for (const Case& c : {Case{"lf", "\n"}, Case{"crlf", "\r\n"}}) {
        SCOPED_TRACE(c.name);
        JobDir job;
        const std::string e = c.eol;
        // Records after a case's input, up to the next title card, are skipped.
        const std::string deck = "*ca1 first" + e + case_input(e) + "    1 2 3 anything" + e +
                                 "# comment" + e + "*ca2 second" + e + case_input(e) + "end " + e +
                                 "  : x" + e + long_card + e + case_input(e) + "**" + e;
        krv::test::write_job(job, "    : ne 3600" + e, "ne", deck);
        const RunResult r = job.run();
        EXPECT_EQ(r.status, 0) << r.out;

        // Title positions 1-76 are card columns 5-80; 77-80 hold the energy option and a blank
        // for an extended nucleus.
        auto title = [](std::string t) {
            t.resize(76, ' ');
            return t + "krv ";
        };
        std::string third = long_card.substr(4, 76);
        const std::vector<std::string> rec = lines(job.read("ne.f07"));
        ASSERT_EQ(rec.size(), 3u);
        EXPECT_EQ(rec[0], title(" first"));
        EXPECT_EQ(rec[1], title(" second"));
        EXPECT_EQ(rec[2], title(third));
        for (const std::string& t : rec)
            EXPECT_EQ(t.size(), 80u);

        // Each case ends with two blank lines, its CPU line and two blank lines; the run with a
        // blank line, the total line and two blank lines.
        const std::string listing = mask_listing(job.read("ne.f06"));
        const std::string case_block = "\n\n CPU Time for this case was        # seconds\n\n\n";
        const std::string tail =
            case_block + "\n Total CPU Time for this job was        # seconds\n\n\n";
        ASSERT_GE(listing.size(), tail.size());
        EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
        EXPECT_EQ(count_of(listing, case_block), 3);
        const std::string raw = job.read("ne.f06");
        int case_lines = 0;
        for (const std::string& line : lines(raw))
            if (std::regex_match(line, kCaseLine))
                ++case_lines;
        EXPECT_EQ(case_lines, 3);
    }
}

// ---------------------------------------------------------------------------------------------
// Driver files that run: units, list ends, names.

TEST(RunFrame, DriverFilesThatRun) {
    const std::string base37 = "abcdefghijklmnopqrstuvwxyz0123456789x";
    const std::string base36 = base37.substr(0, 36);
    struct Case {
        const char* name;
        std::string driver;
        std::string deck_file;           // where the deck is put
        std::vector<std::string> files;  // files the run must create
    };
    const std::vector<Case> cases = {
        {"colon then name and limit", "    : ne 3600\n", "ne.f05", {"ne.f06", "ne.f07"}},
        {"capitals give lower-case names", "    : NE 3600\n", "ne.f05", {"ne.f06", "ne.f07"}},
        {"end record as list end", "end \n    ne 3600\n", "ne.f05", {"ne.f06", "ne.f07"}},
        {"comment records", "# job\n    :\n# name\n    ne\n    :\n", "ne.f05", {"ne.f06"}},
        {"no limit, list end", "    : ne :\n", "ne.f05", {"ne.f06", "ne.f07"}},
        {"negative limit", "    : ne -5\n", "ne.f05", {"ne.f06"}},
        {"units read from the driver",
         "    15 16 17 18 19 19 60 ne\n    100\n",
         "ne.f05",
         {"ne.f06", "ne.f07"}},
        {"some units, then a list end", "    25 26 : ne :\n", "ne.f05", {"ne.f06", "ne.f07"}},
        {"base name of 36 characters",
         "    : " + base36 + " 3600\n",
         base36 + ".f05",
         {base36 + ".f06", base36 + ".f07"}},
        {"slash in the base name",
         "    : runs/ne :\n",
         "runs/ne.f05",
         {"runs/ne.f06", "runs/ne.f07"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobDir job;
        std::filesystem::create_directory(job.path() / "runs");
        job.write("krvzoq.dat", c.driver);
        job.write(c.deck_file, "*t01 only case\n" + case_input() + "**\n");
        const RunResult r = job.run();
        EXPECT_EQ(r.status, 0) << r.out << job.read("atoer.out");
        for (const std::string& f : c.files)
            EXPECT_TRUE(job.exists(f)) << f;
        const std::string listing = job.read(c.files[0]);
        EXPECT_EQ(count_of(listing, " CPU Time for this case was "), 1) << listing;
        EXPECT_EQ(count_of(listing, " Total CPU Time for this job was "), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Bad input: a clear report, a non-zero status, nothing lost.

TEST(RunFrame, BadInputIsRefused) {
    struct Case {
        const char* name;
        const char* driver;     // nullptr: no driver file
        const char* deck;       // nullptr: no deck
        const char* report_in;  // "stdout" or a file name
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"missing driver file",
         nullptr,
         "**\n",
         "stdout",
         {" Error #    29 encountered when trying to open file with unit number    5",
          " File with given name does not exist", " File with unit number    5", " was not open ",
          " FATAL ERROR JOB ENDED"}},
        {"missing deck",
         "    : ne :\n",
         nullptr,
         "ne.f06",
         {" Error #    29 encountered when trying to open file with unit number    5",
          " File with given name does not exist", " File with unit number    5",
          " FATAL ERROR JOB ENDED"}},
        {"base name longer than 36 characters: never cut",
         "    : abcdefghijklmnopqrstuvwxyz0123456789x 3600\n",
         "**\n",
         "atoer.out",
         {" abcdefghijklmnopqrstuvwxyz0123456789x was the value of the character variable base name",
          " The base name in the driver file is longer than 36 characters",
          " FATAL ERROR JOB ENDED"}},
        {"base name as first field",
         "    ne 3600\n",
         "**\n",
         "atoer.out",
         {" In subroutine rec_1i", " Error: invalid character in the field of an integer.",
          " for input line      1:"}},
        {"driver ends after the base name",
         "    : ne\n",
         "**\n",
         "atoer.out",
         {"End of file on unit    5 (file krvzoq.dat) after input line     1",
          " FATAL ERROR JOB ENDED"}},
        {"deck without end card",
         "    : ne :\n",
         "*ca1 first\n 1 2\n",
         "ne.f06",
         {"Version date: Mar. 19, 2005",
          "End of file on unit    5 (file ne.f05) after input line     3",
          " FATAL ERROR JOB ENDED"}},
        {"empty deck",
         "    : ne :\n",
         "",
         "ne.f06",
         {"End of file on unit    5 (file ne.f05) after input line     1",
          " No record was read from this file."}},
        {"control character in the base name",
         "    : n\x01"
         "e :\n",
         "**\n",
         "atoer.out",
         {"           1 was the value of the integer variable character code",
          " The base name in the driver file holds a control character at position 2",
          " FATAL ERROR JOB ENDED"}},
        {"a tab separates fields: x is read as the CPU-time limit",
         "    : ne\tx :\n",
         "**\n",
         "atoer.out",
         {" Reason: not a number", " (line 1 of krvzoq.dat)"}},
        {"slash in the case tag",
         "    : ne :\n",
         "*a/b title\n**\n",
         "ne.f06",
         {" a/b was the value of the character variable tag",
          "may not hold \"/\": it is part of the energy-expression file name",
          " FATAL ERROR JOB ENDED"}},
        {"control character in the case tag",
         "    : ne :\n",
         "*a\x02"
         "b title\n**\n",
         "ne.f06",
         {"           2 was the value of the integer variable character code",
          "holds a control character at position 2"}},
        {"two files on one unit",
         "    5 6 6 : ne :\n",
         "**\n",
         "atoer.out",
         {"           6 was the value of the integer variable iout",
          "           6 was the value of the integer variable isum",
          "Two files of the job cannot share one unit number"}},
        // The scratch units are numbered above the largest job unit: no room above this one.
        {"unit number too large",
         "    5 6 7 8 9 2147483647 : ne :\n",
         "**\n",
         "atoer.out",
         {"  2147483647 was the value of the integer variable unit number",
          " Unit numbers and the page length in the driver file must lie between -99999 and 99999",
          " FATAL ERROR JOB ENDED"}},
        {"unit number without a magnitude",
         "    5 6 -2147483648 : ne :\n",
         "**\n",
         "atoer.out",
         {" -2147483648 was the value of the integer variable unit number"}},
        {"page length without a magnitude",
         "    5 6 7 8 9 9 -2147483648 ne :\n",
         "**\n",
         "atoer.out",
         {" -2147483648 was the value of the integer variable page length"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobDir job;
        if (c.driver)
            job.write("krvzoq.dat", c.driver);
        if (c.deck)
            job.write("ne.f05", c.deck);
        const RunResult r = job.run();
        EXPECT_EQ(r.status, 1);
        const std::string report =
            std::string(c.report_in) == "stdout" ? r.out : job.read(c.report_in);
        for (const std::string& t : c.texts)
            EXPECT_TRUE(contains(report, t)) << t << "\n" << report;
        EXPECT_FALSE(contains(report, " Total CPU Time for this job was ")) << report;
    }
}

// The first title record reaches the results file even when the deck then breaks off.
TEST(RunFrame, RecordsBeforeAnEndOfFileAreKept) {
    JobDir job;
    krv::test::write_job(job, "    : ne :\n", "ne",
                         "*ca1 first\n" + case_input() + "*ca2 second\n" + case_input());
    const RunResult r = job.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(job.read("ne.f07")).size(), 2u);
    EXPECT_EQ(count_of(job.read("ne.f06"), " CPU Time for this case was "), 1);
    // The title-card reader meets the end of the deck: the driver record, two title cards and
    // the two cases' records have been read.
    const auto nrec = 3 + 2 * static_cast<long long>(lines(case_input()).size());
    const std::string want =
        "End of file on unit    5 (file ne.f05) after input line" + krv::fmt::I(nrec, 6);
    EXPECT_TRUE(contains(job.read("ne.f06"), want)) << want << "\n" << job.read("ne.f06");
    EXPECT_TRUE(contains(job.read("ne.f06"), "Error in programme ini_at2"));
}

// ---------------------------------------------------------------------------------------------
// In-process: the start-up of a job, then the file names and the file opens of the run frame.

// Runs fn after the start-up of the job in dir (driver read, listing and deck open); returns the
// exit status when a stop ends it, else -1.  Every unit is closed afterwards.
template <class Fn> int with_job(const JobDir& job, Fn fn) {
    return job.run_here([&] {
        int status = -1;
        try {
            krv::reset_run_state();
            krv::DEBUG_SUBNAM(true, "      ");
            std::array<int, krv::kUnitTableSize> tab = krv::kDefaultUnitTable;
            int icoupl = 0;
            krv::INI_AT1(icoupl, tab, krv::kUnitTableSize, "krvzoq.dat");
            EXPECT_EQ(icoupl, 2);
            fn();
        } catch (const krv::RunStop& s) {
            status = s.status;
        }
        krv::fio::close_all();
        return status;
    });
}

TEST(RunFiles, NamesFromTheDriverFile) {
    const std::string base37 = "abcdefghijklmnopqrstuvwxyz0123456789x";
    struct Case {
        const char* name;
        std::string driver;
        std::string base;
        std::array<std::string, 7> fn_job;
        std::string iba_level2;  // energy-expression name of level 2 for the tag e1a
    };
    const std::string b36 = base37.substr(0, 36);
    const std::string b31 = base37.substr(0, 31);
    const std::vector<Case> cases = {
        {"defaults",
         "    : ne 3600\n",
         "ne",
         {"", "ne.f05", "ne.f06", "ne.f07", "ne.f08", "ne.f09", "ne.f09"},
         "nee1a_2.f08"},
        {"capitals",
         "    : NeOn 3600\n",
         "neon",
         {"", "neon.f05", "neon.f06", "neon.f07", "neon.f08", "neon.f09", "neon.f09"},
         "neone1a_2.f08"},
        {"36 characters, 31 for the energy expression",
         "    : " + b36 + " :\n",
         b36,
         {"", b36 + ".f05", b36 + ".f06", b36 + ".f07", b36 + ".f08", b36 + ".f09", b36 + ".f09"},
         b31 + "e1a_2.f08"},
        {"different wavefunction units",
         "    5 6 7 8 9 10 : ne :\n",
         "ne",
         {"", "ne.f05", "ne.f06", "ne.f07", "ne.f08", "ne.f09", "ne.f10"},
         "nee1a_2.f08"},
        {"negative unit: no name",
         "    5 6 -7 8 9 9 : ne :\n",
         "ne",
         {"", "ne.f05", "ne.f06", "", "ne.f08", "ne.f09", "ne.f09"},
         "nee1a_2.f08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobDir job;
        krv::test::write_job(job, c.driver, c.base, "*e1a title\n**\n");
        const int status = with_job(job, [&] {
            EXPECT_EQ(krv::run_files.base_name, c.base);
            for (int i = 1; i <= 6; ++i) {
                std::string name = c.fn_job[i];
                name.resize(krv::kFileNameLength, ' ');  // names are kept blank-padded
                EXPECT_EQ(krv::run_files.fn_job(i), name) << i;
            }
            bool more = false;
            krv::INI_AT2(more);
            EXPECT_TRUE(more);
            EXPECT_EQ(krv::run_files.case_tag, "e1a");
            EXPECT_EQ(krv::energy_expression_name(2), c.iba_level2);
            EXPECT_EQ(krv::energy_expression_name(1),
                      c.iba_level2.substr(0, c.iba_level2.size() - 5) + "1.f08");
            krv::INI_AT2(more);
            EXPECT_FALSE(more);
        });
        EXPECT_EQ(status, -1);
    }
}

TEST(RunFiles, ScratchUnitsFollowTheLargestJobUnit) {
    JobDir job;
    krv::test::write_job(job, "    5 6 7 8 21 9 : ne :\n", "ne", "**\n");
    with_job(job, [] {
        const krv::IoUnits& u = krv::io_units;
        EXPECT_EQ(u.iwfin, 21);
        EXPECT_EQ(u.iscr_coul, 22);
        EXPECT_EQ(u.iscr_mag, 23);
        EXPECT_EQ(u.iscr_ret, 24);
        EXPECT_EQ(u.iscr_det, 25);
        EXPECT_EQ(u.iscr0, 26);
    });
}

TEST(RunFiles, EnergyExpressionFileOpens) {
    JobDir job;
    krv::test::write_job(job, "    : ne :\n", "ne", "*e1a title\n**\n");
    // Computed and kept: a new named file; a second computation of the same level finds it.
    const int status = with_job(job, [] {
        bool more = false;
        krv::INI_AT2(more);
        krv::INI_AT3(true, true, false, 2);
        krv::fio::write_line(krv::io_units.iba_fil, "x");
        krv::INI_AT3(true, false, true, 1);    // scratch: the kept file above is closed, not lost
        krv::INI_AT3(false, false, false, 2);  // read back the kept file
        std::string line;
        EXPECT_TRUE(krv::fio::read_line(krv::io_units.iba_fil, line));
        EXPECT_EQ(line, "x");
        krv::INI_AT3(true, true, false, 2);  // STATUS NEW on an existing file
    });
    EXPECT_EQ(status, krv::kExitFatal);
    EXPECT_TRUE(job.exists("nee1a_2.f08"));
    EXPECT_FALSE(job.exists("nee1a_1.f08"));
    // "\n" first: the report may open the listing.
    const std::string listing = std::string("\n").append(job.read("ne.f06"));
    EXPECT_TRUE(contains(listing, "\n\n do_ener= T   keep_ener= T   kbin_f8=   F\n\n")) << listing;
    EXPECT_TRUE(contains(
        listing, " Error #    10 encountered when trying to open file with unit number    8"))
        << listing;
    EXPECT_TRUE(contains(listing, " The energy-expression file nee1a_2.f08 exists already: delete "
                                  "it, or answer\n n to keeping the energy expression"))
        << listing;
    EXPECT_TRUE(contains(listing, "\n File: nee1a_2.f08 (File exists)\n")) << listing;

    // Read back a file that does not exist.
    JobDir job2;
    krv::test::write_job(job2, "    : ne :\n", "ne", "*e1a title\n**\n");
    EXPECT_EQ(with_job(job2,
                       [] {
                           bool more = false;
                           krv::INI_AT2(more);
                           krv::INI_AT3(false, false, true, 1);
                       }),
              krv::kExitFatal);
    const std::string l2 = job2.read("ne.f06");
    EXPECT_TRUE(contains(l2, " do_ener= F   keep_ener= F   kbin_f8=   T")) << l2;
    EXPECT_TRUE(contains(l2, " File with given name does not exist")) << l2;
    EXPECT_TRUE(contains(l2, "\n File: nee1a_1.f08 (No such file or directory)\n")) << l2;
}

// Files that cannot be opened are named in the report, with the system's reason.
TEST(RunFrame, OpenFailuresNameTheFile) {
    struct Case {
        const char* what;
        std::function<void(const JobDir&)> make;
        const char* where;  // the report's file: the listing, atoer.out or standard output
        const char* line;
    };
    const std::vector<Case> cases = {
        {"no driver file", [](const JobDir& j) { std::filesystem::remove(j.path() / "krvzoq.dat"); },
         "", " File: krvzoq.dat (No such file or directory)"},
        {"no deck", [](const JobDir& j) { std::filesystem::remove(j.path() / "ne.f05"); },
         "ne.f06", " File: ne.f05 (No such file or directory)"},
        {"the deck a directory",
         [](const JobDir& j) {
             std::filesystem::remove(j.path() / "ne.f05");
             std::filesystem::create_directory(j.path() / "ne.f05");
         },
         "ne.f06", " File: ne.f05 (Is a directory)"},
        {"the listing a directory",
         [](const JobDir& j) { std::filesystem::create_directory(j.path() / "ne.f06"); }, "",
         " File: ne.f06 (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobDir job;
        krv::test::write_job(job, "    : ne :\n", "ne", "**\n");
        c.make(job);
        const RunResult r = job.run();
        EXPECT_EQ(r.status, 1);
        const std::string text = *c.where ? job.read(c.where) : r.out;
        EXPECT_TRUE(contains(text, std::string("\n") + c.line + "\n")) << text;
    }
    // A read-only working directory: nothing can be written, the report goes to the terminal.
    JobDir job;
    krv::test::write_job(job, "    : ne :\n", "ne", "**\n");
    const RunResult r = job.run({.unprivileged = true, .read_only_dir = true});
    if (r.status == JobDir::kSkipped)
        GTEST_SKIP() << "running as root and unable to drop privileges";
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, " File: atoer.out (Permission denied)")) << r.out;
}

TEST(RunFiles, WavefunctionFilesOpenOncePerRun) {
    struct Case {
        const char* name;
        const char* driver;
        int nlec, nec;
        std::vector<std::string> made;  // files created
        std::vector<std::string> not_made;
    };
    const std::vector<Case> cases = {
        {"equal units, write only", "    : ne :\n", 0, 1, {"ne.f09"}, {"ne.f10"}},
        {"different units, write only", "    5 6 7 8 9 10 : ne :\n", 0, 1, {"ne.f10"}, {"ne.f09"}},
        {"nothing asked", "    : ne :\n", 0, 0, {}, {"ne.f09", "ne.f10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobDir job;
        krv::test::write_job(job, c.driver, "ne", "**\n");
        EXPECT_EQ(with_job(job,
                           [&] {
                               krv::INI_AT4(c.nlec, c.nec);
                               krv::INI_AT4(c.nlec, c.nec);  // no second open
                               EXPECT_EQ(krv::run_files.lopen_wfout, c.nec > 0);
                           }),
                  -1);
        for (const std::string& f : c.made)
            EXPECT_TRUE(job.exists(f)) << f;
        for (const std::string& f : c.not_made)
            EXPECT_FALSE(job.exists(f)) << f;
    }

    // Equal units: an existing file is opened for reading and serves writing too.
    JobDir job;
    krv::test::write_job(job, "    : ne :\n", "ne", "**\n");
    job.write("ne.f09", "");
    with_job(job, [] {
        krv::INI_AT4(1, 1);
        EXPECT_TRUE(krv::run_files.lopen_wfin);
        EXPECT_FALSE(krv::run_files.lopen_wfout);
        EXPECT_TRUE(krv::fio::is_open(9));
    });

    // Reading a file that does not exist.
    JobDir missing;
    krv::test::write_job(missing, "    : ne :\n", "ne", "**\n");
    EXPECT_EQ(with_job(missing, [] { krv::INI_AT4(1, 0); }), krv::kExitFatal);
    const std::string l = std::string("\n").append(missing.read("ne.f06"));
    EXPECT_TRUE(contains(l, "\n\n ini_at4 was called with nlec=   1   and nec=   0\n\n")) << l;
    EXPECT_TRUE(
        contains(l, " Error #    29 encountered when trying to open file with unit number    9"));
}

// ---------------------------------------------------------------------------------------------
// The CPU-time limit, on a test clock that moves 2000 s at every reading: it is tested only
// between cases, so the case during which it expires runs to its end and no further case starts.

float stepping_clock() {
    static float t = 0.0f;
    t += 2000.0f;
    return t;
}

TEST(RunFrame, CpuLimitBetweenCases) {
    struct Case {
        const char* limit;
        int cases_run;
    };
    const std::string deck = "*ca1 first\n" + case_input() + " 1\n*ca2 second\n" + case_input() +
                             "*ca3 third\n" + case_input() + "**\n";
    for (const Case& c :
         {Case{"3600", 1}, Case{"1.0d7", 3}, Case{"0", 3}, Case{"-1", 3}, Case{":", 3}}) {
        SCOPED_TRACE(c.limit);
        JobDir job;
        krv::test::write_job(job, std::string("    : ne ") + c.limit + "\n", "ne", deck);
        krv::set_cpu_clock(stepping_clock);
        const int status = job.run_here([] { return krv::KRVZOQ(); });
        krv::set_cpu_clock(nullptr);
        EXPECT_EQ(status, 0);
        const std::string listing = job.read("ne.f06");
        EXPECT_EQ(count_of(listing, " CPU Time for this case was "), c.cases_run) << listing;
        EXPECT_EQ(lines(job.read("ne.f07")).size(), static_cast<std::size_t>(c.cases_run));
        // The total line closes the listing.
        const std::vector<std::string> l = lines(listing);
        ASSERT_GE(l.size(), 3u);
        EXPECT_TRUE(std::regex_match(l[l.size() - 3], kTotalLine)) << l[l.size() - 3];
    }
}

// The in-process main program leaves nothing behind for the next run.
TEST(RunFrame, RepeatedRunsInOneProcess) {
    for (int i = 0; i < 2; ++i) {
        JobDir job;
        krv::test::write_job(job, "    : ne :\n", "ne", "*ca1 first\n" + case_input() + "**\n");
        EXPECT_EQ(job.run_here([] { return krv::KRVZOQ(); }), 0);
        EXPECT_EQ(count_of(job.read("ne.f06"), " CPU Time for this case was "), 1);
        EXPECT_EQ(krv::Mod_TracErr.nsub, 0);
        EXPECT_FALSE(krv::fio::is_open(6));
    }
}

}  // namespace
