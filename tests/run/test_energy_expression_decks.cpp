// Energy expressions of small levels as the program writes them: the coefficient blocks of the
// energy-expression file (formatted and unformatted) for one- and two-configuration levels of He,
// C and Ne, against the closed-form angular coefficients, and the read-back on a later run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run/energy_decks.h"
#include "tests/support/deck_runner.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;
using namespace krv::test::edeck;

// Values of the table: tag, CSF i, CSF j, k, labels, coefficient.
struct Want {
    std::string tag;
    int i, j, k;
    std::string labels;
    double coef;
};

const double r2 = std::sqrt(2.0);
const std::map<std::string, std::vector<Want>> kWant = {
    {"s00", {{"g", 1, 1, 0, "1s 2s 1s 2s", 1.5}}},
    {"s20", {{"g", 1, 1, 0, "1s 2s 1s 2s", -0.5}}},
    {"s22", {{"g", 1, 1, 0, "1s 2s 1s 2s", -0.5}}},
    {"p12",
     {{"g", 1, 1, 1, "1s 2p* 1s 2p*", 1.0 / 18},
      {"g", 2, 2, 1, "1s 2p 1s 2p", 5.0 / 18},
      {"r", 2, 1, 1, "1s 2p* 1s 2p", 4 * r2 / 9}}},
    {"h02",
     {{"g", 2, 2, 0, "1s 2s 1s 2s", 1.5},
      {"r", 2, 1, 0, "1s 1s 1s 2s", 2 * r2},
      {"oei", 2, 1, -99, "1s 2s 1s 2s", 2 * r2}}},
    {"c20", {{"f", 2, 2, 2, "2p 2p 2p 2p", 4.0 / 15}, {"g", 2, 1, 2, "2p* 2p 2p* 2p", 2 * r2 / 5}}},
    {"c24",
     {{"f", 2, 2, 2, "2p 2p 2p 2p", -4.0 / 75},
      {"g", 1, 1, 2, "2p* 2p 2p* 2p", 3.0 / 50},
      {"r", 2, 1, 2, "2p 2p 2p* 2p", 4 * r2 / 25}}},
    {"ne0", {}},
};
const std::map<std::string, std::vector<int>> kTotals = {
    {"s00", {0, 1, 0, 0, 0, 0}}, {"s20", {0, 1, 0, 0, 0, 0}}, {"s22", {0, 1, 0, 0, 0, 0}},
    {"p12", {0, 2, 1, 0, 0, 0}}, {"h02", {0, 1, 1, 1, 0, 0}}, {"c20", {1, 1, 0, 0, 0, 0}},
    {"c24", {1, 1, 1, 0, 0, 0}}, {"ne0", {0, 0, 0, 0, 0, 0}},
};

// Entries in file order match the table; the entries of an off-diagonal CSF pair may all carry
// the other sign (the phase of the CSFs), but not some of them.
void expect_entries(const std::vector<Entry>& got, const std::vector<Want>& want, const std::string& tag) {
    SCOPED_TRACE(tag);
    ASSERT_EQ(got.size(), want.size());
    std::map<std::pair<int, int>, double> pair_sign;
    for (std::size_t n = 0; n < got.size(); ++n) {
        const Entry& g = got[n];
        const Want& w = want[n];
        EXPECT_EQ(g.tag, w.tag);
        EXPECT_EQ(g.i, w.i);
        EXPECT_EQ(g.j, w.j);
        EXPECT_EQ(g.k, w.k);
        EXPECT_EQ(g.labels, w.labels);
        double s = 1.0;
        if (g.i != g.j) {
            auto [it, fresh] = pair_sign.try_emplace({g.i, g.j}, g.coef * w.coef < 0 ? -1.0 : 1.0);
            s = it->second;
        }
        EXPECT_NEAR(g.coef, s * w.coef, 1e-9) << w.tag << " " << w.labels;
    }
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(EnergyExpressionDecks, FormattedFilesOfDeckE1) {
    JobDir job;
    job.write("krvzoq.dat", "    : ee 3600\n");
    job.write("ee.f05", deck_e1("y y n y"));
    ASSERT_EQ(job.run().status, 0);
    for (const auto& [tag, want] : kWant) {
        const std::string text = job.read("ee" + tag + "_1.f08");
        ASSERT_FALSE(text.empty()) << tag;
        const EnergyFile f = parse_formatted(text);
        EXPECT_EQ(f.totals, kTotals.at(tag)) << tag;
        expect_entries(f.coulomb, want, tag);
        EXPECT_TRUE(f.magnetic.empty());
        EXPECT_TRUE(f.retardation.empty());
        EXPECT_EQ(f.closings, 3) << tag;
    }
    // The layout of an entry line.
    const std::vector<std::string> s00 = lines(job.read("ees00_1.f08"));
    EXPECT_EQ(rtrim(s00[s00.size() - 4]), " g     1.5000000000D+00    1    1    0 1s  2s  1s  2s");
    const std::vector<std::string> c20 = lines(job.read("eec20_1.f08"));
    EXPECT_EQ(rtrim(c20[c20.size() - 5]), " f     2.6666666667D-01    2    2    2 2p  2p  2p  2p");
    const std::vector<std::string> ne0 = lines(job.read("eene0_1.f08"));
    EXPECT_EQ(std::vector<std::string>(ne0.end() - 4, ne0.end()),
              (std::vector<std::string>{"         0         0         0         0         0         0", "end ", "end ",
                                        "end "}));

    // The listing: heading, unit-6 lines, totals.
    const std::string l = job.read("ee.f06");
    EXPECT_EQ(count_lines(l, "                                Energy = Average Energy +"), 8);
    for (const char* t : {"  CPU time to compute ", "  CPU time to store for configurations",
                          "  cpu time for energy between all determinants=", "  fgr, oei, mag, ret = "})
        EXPECT_EQ(count_prefix(l, t), 8) << t;
    std::vector<int> involves;
    for (const std::string& x : lines(l))
        if (x.rfind(" Energy involves", 0) == 0) involves.push_back(std::stoi(x.substr(16, 10)));
    EXPECT_EQ(involves, (std::vector<int>{1, 1, 1, 3, 2, 2, 3, 0}));
    EXPECT_EQ(count_lines(l, "                         1 extra one electron integrals"), 1);
    EXPECT_EQ(l.find("extra magnetic"), std::string::npos);
    EXPECT_EQ(l.find("extra retardation"), std::string::npos);
    EXPECT_EQ(l.find("not available yet, only"), std::string::npos);

    // Read back by a later run: every level passes the check, nothing is built again.
    job.write("ee.f05", deck_e1("n y n y"));
    ASSERT_EQ(job.run().status, 0);
    const std::string again = job.read("ee.f06");
    EXPECT_EQ(again.find("Energy = Average Energy +"), std::string::npos);
    EXPECT_EQ(again.find("fgr, oei, mag, ret"), std::string::npos);
}

TEST(EnergyExpressionDecks, UnformattedFilesOfDeckE2) {
    JobDir job;
    job.write("krvzoq.dat", "    : eu 3600\n");
    job.write("eu.f05", deck_e1("y y y y"));
    ASSERT_EQ(job.run().status, 0);
    const std::map<std::string, std::size_t> sizes = {{"s00", 344}, {"s20", 344}, {"s22", 344}, {"p12", 480},
                                                      {"h02", 428}, {"c20", 492}, {"c24", 532}, {"ne0", 404}};
    for (const auto& [tag, want] : kWant) {
        const std::string bytes = job.read("eu" + tag + "_1.f08");
        EXPECT_EQ(bytes.size(), sizes.at(tag)) << tag;
        const EnergyFile f = parse_unformatted(bytes);
        EXPECT_EQ(f.totals, kTotals.at(tag)) << tag;
        expect_entries(f.coulomb, want, tag);
        EXPECT_EQ(f.closings, 3) << tag;
    }
    job.write("eu.f05", deck_e1("n y y y"));
    EXPECT_EQ(job.run().status, 0);
}

// With "eneram_det" in the debug list every CSF pair shows its heading line and its entries.
TEST(EnergyExpressionDecks, DebugLinesOfTheContraction) {
    JobDir job;
    job.write("krvzoq.dat", "    : ee 3600\n");
    std::string deck = one_case(e1_cases()[3], "y n n y", true) + "**\n";
    deck.replace(deck.find("    :\n"), 6, "    eneram_det min :\n");
    job.write("ee.f05", deck);
    ASSERT_EQ(job.run().status, 0);
    const std::string l = job.read("ee.f06");
    for (const char* pair : {" eneram_dco ic, jc =    1    1", " eneram_dco ic, jc =    2    1",
                             " eneram_dco ic, jc =    2    2", " eneram_dma ic, jc =    2    1",
                             " eneram_dre ic, jc =    2    2"})
        EXPECT_EQ(count_lines(l, pair), 1) << pair;
    // (' C',I4,'*C',I4,ES14.6,A4,I4,32A1): the exchange term of CSF 1, G1(1s,2p*) = 1/18.
    EXPECT_EQ(count_prefix(l, " C   1*C   1  5.555556E-02 g     1(1s ,2p*;1s ,2p*)"), 1) << l;
    // A magnetic entry: its second coefficient on the next line.
    const std::vector<std::string> ls = lines(l);
    bool mag = false;
    for (std::size_t n = 0; n + 1 < ls.size(); ++n)
        if (ls[n].rfind(" C   1*C   1", 0) == 0 && ls[n].find("  rm") == 26 && ls[n].find("for Mag.") != std::string::npos)
            mag = ls[n + 1].rfind("        and ", 0) == 0 && ls[n + 1].find("for Ret.") == 66;
    EXPECT_TRUE(mag);
}

}  // namespace
