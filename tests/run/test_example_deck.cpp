// The bundled example job (examples/krvzoq.dat and examples/ne.f05) run as shipped: it ends
// normally, writes one title record per case, and each case reaches the listing line that shows
// the part of the program it is there for.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/deck_runner.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;

std::string source_file(const std::string& rel) {
    std::ifstream in(std::string(KRV_SOURCE_DIR) + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(ExampleDeck, EveryCaseRunsToItsListingLine) {
    const std::string driver = source_file("examples/krvzoq.dat");
    const std::string deck = source_file("examples/ne.f05");
    ASSERT_FALSE(driver.empty());
    ASSERT_FALSE(deck.empty());
    JobDir job;
    job.write("krvzoq.dat", driver);
    job.write("ne.f05", deck);
    const krv::test::RunResult r = job.run();
    const std::string listing = job.read("ne.f06");
    ASSERT_EQ(r.status, 0) << listing;

    struct Case {
        const char* title;   // columns 2-76 of the title record
        const char* option;  // columns 77-80: energy option, "." for a point nucleus
        const char* line;    // a listing line of this case, trailing blanks ignored
    };
    const std::vector<Case> cases = {
        {"Ne I  1s2 2s2 2p6  ground state", "krv ",
         " ***************** Fundamental Constants from year 2004 *****************"},
        {"Ne II 1s2 2s2 2p5  ground state of the ion", "krv ",
         " Build eigenstates for J=  3/2   and Jz=  3/2"},
        {"Li I  1s2 2s -> 1s2 2p  electric dipole", "krv ",
         " Matrix-element phase: not available yet, the operator of this case is not evaluated"},
        {"C I  1s2 2s2 2p2  singles and doubles from 2s up to 3d", "krv ",
         " Configuration   16  (1s)2 (2p)2 (3d)2"},
        {"C I  1s2 2s2 2p2 + 1s2 2p4  extended average level", "eal ",
         "               *    Program working in EAL mode      *"},
        {"muonic carbon  1s  uniform nucleus", "krv ", " Configuration    1  (1s@])1"},
        // The AME2003 mass of 208Pb, 207.976652071 u.
        {"Pb LXXXII 1s  vacuum polarisation in the SCF  Fermi nucleus", "krv ",
         "  amnuc=   207.97665207099999"},
    };
    std::vector<std::string> titles;
    for (const Case& c : cases) titles.push_back(padded(std::string(" ") + c.title, 76) + c.option);
    EXPECT_EQ(lines(job.read("ne.f07")), titles);

    // A case's part of the listing runs from its first page header to the next case's.
    const std::vector<std::string> all = lines(listing);
    auto first = [&](const std::string& line) {
        std::size_t i = 0;
        while (i < all.size() && all[i] != line) ++i;
        return i;
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].title);
        const std::size_t begin = first(titles[k]);
        const std::size_t end = k + 1 < cases.size() ? first(titles[k + 1]) : all.size();
        ASSERT_LT(begin, end);
        int found = 0;
        for (std::size_t i = begin; i < end; ++i) found += rtrim(all[i]) == cases[k].line;
        EXPECT_EQ(found, 1) << listing;
    }
    // The two levels of li1 (nec 1) go to runs 1 and 2 of the wavefunction file; no other case
    // writes a second run.
    int second_runs = 0;
    for (const std::string& l : all) second_runs += l.rfind(" Results are written as record #  2 on unit", 0) == 0;
    EXPECT_EQ(second_runs, 1);
    // The end card was reached.
    int closing = 0;
    for (const std::string& l : all) closing += l.rfind(" Total CPU Time for this job was ", 0) == 0;
    EXPECT_EQ(closing, 1) << listing;
}

// Reports locate a record in its file: a bad nucleus field on a line after many comment lines
// is named by its line in ne.f05 (the input-line count leaves comments out and counts the driver
// record).
TEST(ExampleDeck, ErrorsNameTheLineOfTheDeck) {
    std::vector<std::string> deck = lines(source_file("examples/ne.f05"));
    const std::size_t at = 230;  // line 231: "    y 208 5.5012 2.3 :"
    ASSERT_GT(deck.size(), at);
    ASSERT_EQ(deck[at].rfind("    y 208", 0), 0u) << deck[at];
    deck[at] = "    y 208 5.5x12 2.3 :";
    std::string text;
    for (const std::string& l : deck) text += l + "\n";
    JobDir job;
    job.write("krvzoq.dat", source_file("examples/krvzoq.dat"));
    job.write("ne.f05", text);
    const krv::test::RunResult r = job.run();
    EXPECT_EQ(r.status, 1);
    const std::string listing = job.read("ne.f06");
    EXPECT_NE(listing.find("\n (line 231 of ne.f05)\n"), std::string::npos) << listing;
}

// A file-size limit cuts the output: the run names the file that could not be written and ends
// with status 1, never 0; the listing, when it is another file, says it too.
TEST(ExampleDeck, OutputCutByAFileSizeLimitIsAFailure) {
    for (long limit : {16384L, 65536L}) {
        SCOPED_TRACE(limit);
        JobDir job;
        job.write("krvzoq.dat", source_file("examples/krvzoq.dat"));
        job.write("ne.f05", source_file("examples/ne.f05"));
        const krv::test::RunResult r = job.run({.file_size_limit = limit});
        EXPECT_EQ(r.status, 1);
        const std::size_t at = r.err.find(" Error when writing file ");
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_NE(line.find("): File too large"), std::string::npos) << line;
        if (line.find("ne.f06") == std::string::npos) {
            EXPECT_NE(job.read("ne.f06").find(line), std::string::npos) << line;
        }
    }
}

// The first case of a deck is never lost: a byte-order mark before its title card is dropped;
// any other record before the first title card is a fatal report naming it.
TEST(ExampleDeck, TheFirstCaseIsNeverSkipped) {
    const std::string deck = source_file("examples/ne.f05");
    std::string stripped;  // without the comment lines
    for (const std::string& l : lines(deck))
        if (l.empty() || l[0] != '#') stripped += l + "\n";
    {
        JobDir job;
        job.write("krvzoq.dat", source_file("examples/krvzoq.dat"));
        job.write("ne.f05", "\xEF\xBB\xBF" + stripped);
        const krv::test::RunResult r = job.run();
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> results = lines(job.read("ne.f07"));
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results[0].rfind(" Ne I  1s2 2s2 2p6  ground state", 0), 0u) << results[0];
    }
    {
        JobDir job;
        job.write("krvzoq.dat", source_file("examples/krvzoq.dat"));
        job.write("ne.f05", "\n  ne1 title card without its star\n" + stripped.substr(stripped.find('\n') + 1));
        const krv::test::RunResult r = job.run();
        EXPECT_EQ(r.status, 1);
        const std::string listing = job.read("ne.f06");
        EXPECT_NE(listing.find(" line 2 of ne.f05 is neither"), std::string::npos) << listing;
        EXPECT_NE(listing.find("\n   ne1 title card without its star"), std::string::npos);
        EXPECT_EQ(job.read("ne.f07"), "");  // no case ran
    }
}

}  // namespace
