// The second input block of a case through the executable: the LS configuration print-out of a
// built list and of a two-state given list, and a bad list keyword.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_runner.h"
#include "tests/support/scf_records.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;
using krv::test::RunResult;

// The first block of a carbon case with the operator "ener".
const std::string kCarbonFirstBlock =
    "    :\n    n\n    6\n    krv\n    y n y y\n    neg\n    n\n    ener\n    n n :\n    n\n    n\n"
    "    n\n";

std::string cfg_line(int n, std::string text) {
    text.resize(60, ' ');
    std::string num = std::to_string(n);
    return " Configuration" + std::string(5 - num.size(), ' ') + num + "  " + text;
}

// The lines from the head of the LS print-out to the next empty line after it.
std::vector<std::string> ls_block(const std::string& listing) {
    const std::vector<std::string> all = lines(listing);
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < all.size() && all[i] != " This calculation is based on the following LS configurations")
        ++i;
    for (i += 2; i < all.size() && !all[i].empty(); ++i) out.push_back(all[i]);
    return out;
}

TEST(SecondCaseBlock, DeckBCarbonBuild) {
    // The lists are the point here; the levels go through their SCF iterations with the default
    // options of the n = 3 correlation orbitals.
    const std::string scf = krv::test::scf_records();
    JobDir job;
    krv::test::write_job(job, "    : cb :\n", "cb",
                         "*cb1 carbon build\n" + kCarbonFirstBlock +
                             "    6\n    build\n    1s(2) 2s(2) 2p(2) :\nend\n    2s 3d\n    y\n"
                             "    n\n    0 :\n    n\n" + scf +
                             "*cb2 carbon lists\n" + kCarbonFirstBlock +
                             "    6\n    lists\n    1s(2) 2s(2) 2p(2) :\nend\n    2s 2p\nend\n"
                             "    3s 3p 3d\nend\n    y\n    n\n    0 :\n    n\n" +
                             scf + "**\n");
    const RunResult r = job.run();
    ASSERT_EQ(r.status, 0) << job.read("cb.f06");
    const std::string listing = job.read("cb.f06");
    // Both MCDF levels converge (no warning banner of an unfinished SCF).
    EXPECT_EQ(listing.find(" **********  "), std::string::npos) << listing;
    const std::vector<std::string> texts = {
        "(1s)2 (2s)2 (2p)2", "(1s)2 (2s)2 (2p)1 (3p)1", "(1s)2 (2s)1 (2p)2 (3s)1",
        "(1s)2 (2s)1 (2p)2 (3d)1", "(1s)2 (2s)2 (3s)2", "(1s)2 (2s)2 (3p)2",
        "(1s)2 (2s)2 (3s)1 (3d)1", "(1s)2 (2s)2 (3d)2", "(1s)2 (2s)1 (2p)1 (3s)1 (3p)1",
        "(1s)2 (2s)1 (2p)1 (3p)1 (3d)1", "(1s)2 (2p)4", "(1s)2 (2p)2 (3s)2", "(1s)2 (2p)3 (3p)1",
        "(1s)2 (2p)2 (3p)2", "(1s)2 (2p)2 (3s)1 (3d)1", "(1s)2 (2p)2 (3d)2"};
    std::vector<std::string> want;
    for (std::size_t i = 0; i < texts.size(); ++i) want.push_back(cfg_line(static_cast<int>(i) + 1, texts[i]));
    EXPECT_EQ(ls_block(listing), want) << listing;
    // The second case ("lists") prints 14.
    const std::size_t second = listing.find(" carbon lists");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(ls_block(listing.substr(second)).size(), 14u);
}

TEST(SecondCaseBlock, LithiumE1TwoStates) {
    JobDir job;
    krv::test::write_job(job, "    : li :\n", "li",
                         "*li1 lithium E1\n    :\n    n\n    3\n    krv\n    y n y y\n    neg\n"
                         "    n\n    elec 1\n    y\n    n\n    y\n    n n :\n    n\n    n\n    n\n"
                         "    3\n    3\n    given\n    1s(2) 2s(1) :\nend\n    1s(2) 2p(1) :\nend\n"
                         "    1 1\n    3 1\n    n\n" + krv::test::scf_records(2) + "**\n");
    const RunResult r = job.run();
    ASSERT_EQ(r.status, 0) << job.read("li.f06");
    EXPECT_EQ(ls_block(job.read("li.f06")), std::vector<std::string>{cfg_line(1, "(1s)2 (2s)1")});
    const std::vector<std::string> all = lines(job.read("li.f06"));
    std::size_t i = 0;
    while (i < all.size() && all[i] != " For the initial state and") ++i;
    ASSERT_LT(i + 2, all.size());
    EXPECT_EQ(all[i + 1], cfg_line(1, "(1s)2 (2p)1"));
    EXPECT_EQ(all[i + 2], " For the final state");
}

TEST(SecondCaseBlock, UnknownListKeywordStops) {
    JobDir job;
    krv::test::write_job(job, "    : cb :\n", "cb",
                         "*cb1 carbon\n" + kCarbonFirstBlock + "    6\n    giver\n**\n");
    const RunResult r = job.run();
    EXPECT_EQ(r.status, 1);
    const std::string listing = job.read("cb.f06");
    EXPECT_NE(listing.find("\n giver was the value of the character variable loptcfg\n"
                           " Unknown keyword to define list of confifugurations\n"),
              std::string::npos)
        << listing;
}

}  // namespace
