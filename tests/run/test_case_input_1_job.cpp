// The first input block of a case through the executable: title records on the results file,
// the photon-energy conversion lines, the allocation log, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_runner.h"
#include "tests/support/scf_records.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;
using krv::test::RunResult;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Second block of the deck's cases (one configuration per state), then the SCF input of each
// level.
const std::string kNeonConfig =
    "    10\n    given\n    1s(2) 2s(2) 2p(6) :\nend\n    0 :\n    n\n" + krv::test::scf_records();
const std::string kHydrogenConfig =
    "    1\n    given\n    1s(1) :\nend\n    1 :\n    n\n" + krv::test::scf_records();
const std::string kHeliumIonisation =
    "    2\n    1\n    given\n    1s(2) :\nend\n    1s(1) :\nend\n    0 :\n    1 :\n    n\n" +
    krv::test::scf_records(2);

// Neon with the allocation log on, hydrogen with a muon as point nucleus, helium with a photon
// energy given as a wavelength.
const std::string kDeckA =
    "*ne1 Neon ground state\n"
    "    alloc min :\n    n\n    10\n    krv\n    y n y y\n    neg\n    n\n    ener\n    n n :\n"
    "    n\n    n\n    n\n" + kNeonConfig +
    "*mu1 point nucleus\n"
    "    :\n    n\n    1\n    krv\n    y y y y\n    neg\n    n\n    ener\n    n n :\n    n\n"
    "    n\n    y 0 muon :\n" + kHydrogenConfig +
    "*ph1 photon energy in nm\n"
    "    :\n    n\n    2\n    krv\n    y n y y\n    neg\n    n\n    phot 500 nm\n    y\n    y\n"
    "    n n :\n    n\n    n\n    n\n" + kHeliumIonisation +
    "**\n";

TEST(FirstCaseBlock, DeckA) {
    JobDir job;
    krv::test::write_job(job, "    : ne :\n", "ne", kDeckA);
    const RunResult r = job.run();
    ASSERT_EQ(r.status, 0) << job.read("ne.f06");

    // Title records: energy option in 77-79, "." in 80 for the point nucleus.
    EXPECT_EQ(lines(job.read("ne.f07")),
              (std::vector<std::string>{padded(" Neon ground state", 76) + "krv ",
                                        padded(" point nucleus", 76) + "krv.",
                                        padded(" photon energy in nm", 76) + "krv "}));

    const std::string listing = job.read("ne.f06");
    EXPECT_TRUE(contains(listing, "\n en_photon   2.4796838094753517     \n"
                                  " en_photon   9.1126705055207743E-002\n"))
        << listing;
    EXPECT_TRUE(contains(listing, "\n ++++++ Since idebug= 1 more outputs will occur in routine alloc"))
        << listing;

    // The log of the first case only: title, empty line, the LS records allocated by the block
    // first and released last, after the case's only eigenstate pass.  The level's arrays come
    // and go in between; the orbital store counts its P and Q arrays (2 x 4 orbitals) when it
    // is allocated but its release once, so 8 remain on the count.
    const std::vector<std::string> tra = lines(job.read("ne.tra"));
    const std::string alloc =
        "        alloc:       lsqnur kwrvzoq_aloc     called from  in1_kwrvzoq    1";
    EXPECT_EQ(alloc.size(), 74u);
    ASSERT_GE(tra.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(tra.begin(), tra.begin() + 3),
              (std::vector<std::string>{padded(" Neon ground state", 76), "", alloc}));
    EXPECT_EQ(tra.back(),
              "      dealloc:       lsqnur kwrvzoq_aloc     called from    MAIN         8");
    for (std::size_t i = 3; i + 1 < tra.size(); ++i)
        EXPECT_EQ(tra[i].find("lsqnur"), std::string::npos) << tra[i];
}

// Bad input ends the run with a report and a non-zero status; a counted error marks the record.
TEST(FirstCaseBlock, BadInputStops) {
    const std::string head = "*ca1 bad input\n    :\n    n\n    10\n";
    const std::string krv = "    krv\n    y n y y\n";
    const std::string neg = "    neg\n    n\n";
    const std::string tail = "    n n :\n    n\n    n\n    n\n" + kNeonConfig + "**\n";
    struct Case {
        const char* name;
        std::string deck;
        std::vector<std::string> lines;  // listing lines that must appear
        std::string marked;              // a counted error: the marker line
    };
    const std::string mark3 = "     ***" + std::string(65, ' ');
    const std::string mark4 = "     ****" + std::string(64, ' ');
    const std::vector<Case> cases = {
        {"cmux", "*ca1 bad\n    :\n    y -1\n",
         {"-0.1000000000D+01 was the value of the double precision variable cmux",
          "  The multiplicator for velocity of light must be > 0"}, ""},
        {"nz", "*ca1 bad\n    :\n    n\n    0\n",
         {"           0 was the value of the integer variable nz",
          " atomic number lower or equal zero"}, ""},
        {"no scf, nothing kept", head + "    krv\n    y n y n\n" + neg + "    ener\n" + tail,
         {" not willing to do scf part and not keeping energy expression are you serious  !!!"}, ""},
        {"eal with elec", head + "    eal\n" + neg + "    elec 1\n" + tail,
         {" Calculation in EAL (Extended Average Level) mode is compatible only with keyword energy"}, ""},
        {"hype multipole 3", head + krv + neg + "    hype 3 1 1.0 y\n" + tail,
         {"           3 was the value of the integer variable mulpol",
          " Multipole not implemented for hyperfine structure"}, ""},
        {"exotic particle", head + krv + neg + "    ener\n    n n :\n    n\n    y prot\n    n\n" +
             kNeonConfig + "**\n",
         {" prot was the value of the character variable particle", " Unknown exotic particle name"}, ""},
        {"wavelength 0", head + krv + neg + "    phot 0 nm\n" + tail,
         {" A wavelength must be larger than 0"}, ""},
        {"energy option", head + "    abc\n" + tail, {" unknown keyword for energy option"}, mark3},
        {"breit option", head + krv + "    xyz\n" + tail,
         {" unknown keyword for breit operator option"}, mark3},
        {"operator", head + krv + neg + "    enxx\n" + tail,
         {" Unknown keyword for expectation value"}, mark4},
        {"2pho", head + krv + neg + "    2pho\n" + tail, {" Option not yet implemented"}, mark4},
        {"gene", head + krv + neg + "    gene\n" + tail, {" Option not yet implemented"}, mark4},
        {"energy unit", head + krv + neg + "    phot 500 xx\n" + tail,
         {" unknown keyword for energy units"}, "              **" + std::string(57, ' ')},
        {"operator too short", head + krv + neg + "    en\n" + tail,
         {" underlined string has not enough characters"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobDir job;
        krv::test::write_job(job, "    : ne :\n", "ne", c.deck);
        const RunResult r = job.run();
        EXPECT_EQ(r.status, 1);
        const std::string listing = job.read("ne.f06");
        const std::vector<std::string> l = lines(listing);
        auto has = [&](const std::string& line) {
            for (const std::string& x : l)
                if (x == line) return true;
            return false;
        };
        for (const std::string& t : c.lines) EXPECT_TRUE(has(t)) << t << "\n" << listing;
        if (!c.marked.empty()) {
            EXPECT_TRUE(contains(listing, " Error was detected in input line ")) << listing;
            EXPECT_TRUE(has(c.marked)) << listing;
        }
        EXPECT_FALSE(contains(listing, " Total CPU Time for this job was ")) << listing;
        EXPECT_EQ(job.read("ne.f07"), "");  // no title record for a case that did not start
    }
}

}  // namespace
