// The level loop through the executable: the jj list, the mode box and the timing lines of an
// extended-average-level case, the phases that each operator calls after the levels, and a
// case that does not ask for the SCF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_runner.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;
using krv::test::RunResult;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int count(const std::vector<std::string>& all, const std::string& line) {
    int n = 0;
    for (const auto& l : all) n += l == line;
    return n;
}

bool starts_any(const std::vector<std::string>& all, const std::string& head) {
    for (const auto& l : all)
        if (l.rfind(head, 0) == 0) return true;
    return false;
}

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// The SCF input of one level (eigenstate 1, one default SCF step) and its empty radial-output
// request.
const std::string kScf = "    1\n    0 :\n    0 1 0 1 :\n    0\n    n\n    n\n    n\n    n\n    :\n";

const std::string kDeckC =
    "*ce1 carbon EAL\n"
    "    :\n    n\n    6\n    eal\n    neg\n    n\n    ener\n    n n :\n    n\n    n\n    n\n"
    "    6\n    given\n    1s(2) 2s(2) 2p(2) :\n    1s(2) 2p(4) :\nend\n    0 :\n    n\n" + kScf + "**\n";

const std::string kMatrixElements =
    " Matrix-element phase: not available yet, the operator of this case is not evaluated";
const std::string kContinuum = " Bound potential for the continuum: not available yet";
const std::string kNoScf =
    " The SCF was not requested: the run ends after the energy expressions of this case";

TEST(LevelLoopJob, DeckCAverageLevel) {
    JobDir job;
    krv::test::write_job(job, "    : ne :\n", "ne", kDeckC);
    const RunResult r = job.run();
    ASSERT_EQ(r.status, 0) << job.read("ne.f06");
    const std::string listing = job.read("ne.f06");
    const std::vector<std::string> all = lines(listing);

    auto cfg = [](int k, const std::string& text) {
        return " Configuration  " + std::string(4, ' ') + std::to_string(k) + " " + padded(text, 60);
    };
    const std::string stars = std::string(15, ' ') + std::string(39, '*');
    const std::vector<std::string> want = {
        " List of generated jj configurations",
        " Brillouin single excited jj configurations (if any) will be kept",
        "",
        cfg(1, "(2s)2 (2p*)2"),
        cfg(2, "(2s)2 (2p*)1 (2p)1"),
        cfg(3, "(2s)2 (2p)2"),
        cfg(4, "(2p*)2 (2p)2"),
        cfg(5, "(2p*)1 (2p)3"),
        cfg(6, "(2p)4"),
        "",
        " Core" + std::string(16, ' ') + padded("(1s)2", 60),
        " ",
        " ",
        stars,
        std::string(15, ' ') + "*    Program working in EAL mode      *",
        stars,
        "",
        "",
    };
    std::size_t i = 0;
    while (i < all.size() && all[i] != want[0]) ++i;
    ASSERT_LE(i + want.size(), all.size()) << listing;
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(i),
                                       all.begin() + static_cast<long>(i + want.size())),
              want);
    EXPECT_FALSE(starts_any(all, " Empty shells"));
    EXPECT_FALSE(starts_any(all, " The DHF part"));
    EXPECT_FALSE(starts_any(all, " Build eigenstates"));  // no determinants in this mode
    // The LS list is printed once, by the case input, before the level's jj list.
    EXPECT_EQ(count(all, " This calculation is based on the following LS configurations"), 1);
    EXPECT_LT(listing.find(" This calculation is based on the following LS configurations"),
              listing.find(" CPU Time for generating jj configurations "));
    EXPECT_EQ(count(all, kMatrixElements), 0);

    const std::string masked = krv::test::mask_listing(listing);
    EXPECT_TRUE(contains(masked, "\n\n\n CPU Time for generating jj configurations " + std::string(7, ' ') +
                                 "# seconds\n\n\n"
                                 " List of generated jj configurations\n"))
        << masked;
    EXPECT_TRUE(contains(masked, "\n\n\n CPU Time for  angular + energy was " + std::string(7, ' ') + "# seconds\n")) << masked;
    EXPECT_EQ(lines(job.read("ne.f07")),
              std::vector<std::string>{padded(" carbon EAL", 76) + "eal "});
    EXPECT_FALSE(job.exists("nece1_1.f08"));  // the average mode keeps no energy expression
}

// After the levels: the matrix-element phase for every operator but "ener", once per pass; the
// bound potential of the final state for photoionisation.
TEST(LevelLoopJob, PhasesAfterTheLevels) {
    const std::string first = "    :\n    n\n";
    struct Case {
        const char* name;
        std::string deck;
        int matrix_elements, continuum;
    };
    const Case cases[] = {
        {"ener",
         "*ne1 neon\n" + first + "    10\n    krv\n    y n y y\n    neg\n    n\n    ener\n    n n :\n"
         "    n\n    n\n    n\n    10\n    given\n    1s(2) 2s(2) 2p(6) :\nend\n    0 :\n    n\n" + kScf + "**\n",
         0, 0},
        {"elec",
         "*li1 lithium E1\n" + first + "    3\n    krv\n    y n y y\n    neg\n    n\n    elec 1\n    y\n"
         "    n\n    y\n    n n :\n    n\n    n\n    n\n    3\n    3\n    given\n    1s(2) 2s(1) :\nend\n"
         "    1s(2) 2p(1) :\nend\n    1 1\n    3 1\n    n\n" + kScf + kScf + "**\n",
         1, 0},
        {"phot",
         "*ph1 helium\n" + first + "    2\n    krv\n    y n y y\n    neg\n    n\n    phot 500 nm\n"
         "    y\n    y\n    n n :\n    n\n    n\n    n\n    2\n    1\n    given\n    1s(2) :\nend\n"
         "    1s(1) :\nend\n    0 :\n    1 :\n    n\n" + kScf + kScf + "**\n",
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobDir job;
        krv::test::write_job(job, "    : ne :\n", "ne", c.deck);
        const RunResult r = job.run();
        ASSERT_EQ(r.status, 0) << job.read("ne.f06");
        const std::vector<std::string> all = lines(job.read("ne.f06"));
        EXPECT_EQ(count(all, kMatrixElements), c.matrix_elements);
        EXPECT_EQ(count(all, kContinuum), c.continuum);
        EXPECT_TRUE(contains(job.read("ne.f06"), " Total CPU Time for this job was "));
    }
}

// Without the SCF both levels of a two-state case build and keep their energy expressions; then
// the run ends normally, without the closing CPU-time lines and without the next case.
TEST(LevelLoopJob, NoScfKeepsEveryLevelThenEnds) {
    JobDir job;
    krv::test::write_job(
        job, "    : ne :\n", "ne",
        "*li1 lithium E1\n    :\n    n\n    3\n    krv\n    y y n n\n    neg\n    n\n    elec 1\n"
        "    y\n    n\n    y\n    n n :\n    n\n    n\n    n\n    3\n    3\n    given\n"
        "    1s(2) 2s(1) :\nend\n    1s(2) 2p(1) :\nend\n    1 1\n    3 1\n    n\n"
        "*ne1 never run\n    :\n**\n");
    const RunResult r = job.run();
    ASSERT_EQ(r.status, 0) << job.read("ne.f06");
    EXPECT_TRUE(job.exists("neli1_1.f08"));
    EXPECT_TRUE(job.exists("neli1_2.f08"));
    const std::string listing = job.read("ne.f06");
    const std::vector<std::string> all = lines(listing);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), kNoScf);
    EXPECT_EQ(count(all, kNoScf), 1);
    EXPECT_EQ(count(all, kMatrixElements), 0);
    EXPECT_FALSE(contains(listing, " SCF stage"));
    EXPECT_FALSE(contains(listing, " Total CPU Time for this job was "));
    EXPECT_FALSE(contains(listing, "never run"));
    // Both headers were written for their own level: 2J = 1 and 2J = 3.
    EXPECT_EQ(lines(job.read("neli1_1.f08")).front(), "         2         1        -1         1         1");
    EXPECT_EQ(lines(job.read("neli1_2.f08")).front().substr(30, 10), "         3");
}

// Looping over both eigenstates of carbon 2p2 J = 0 with the energy expression kept: the first
// pass writes the file (STATUS NEW), the second opens it again (STATUS OLD) and checks it; one
// energy line per pass.
TEST(LevelLoopJob, LoopingReadsTheKeptEnergyExpression) {
    JobDir job;
    krv::test::write_job(job, "    : ne :\n", "ne",
                         "*cj0 carbon 2p2 J=0\n    :\n    n\n    6\n    krv\n    y y n y\n    neg\n"
                         "    n\n    ener\n    n n :\n    n\n    n\n    n\n    6\n    given\n"
                         "    1s(2) 2s(2) 2p(2) :\nend\n    0 :\n    n\n"
                         "    0 all\n    0 :\n    0 1 0 1 :\n    0\n    n\n    n\n    n\n    n\n    :\n**\n");
    const RunResult r = job.run();
    ASSERT_EQ(r.status, 0) << job.read("ne.f06");
    EXPECT_TRUE(job.exists("necj0_1.f08"));
    const std::vector<std::string> all = lines(job.read("ne.f06"));
    EXPECT_EQ(count(all, std::string(15, ' ') + "*    Program working in KWRV mode     *"), 2);
    const std::vector<std::string> res = lines(job.read("ne.f07"));
    ASSERT_EQ(res.size(), 3u);
    for (std::size_t i = 1; i < res.size(); ++i) {
        EXPECT_EQ(res[i].rfind("=\"=\",", 0), 0u) << res[i];
        EXPECT_EQ(res[i].substr(res[i].size() - 7), " energy") << res[i];
    }
}

}  // namespace
