// Breit terms of the energy expression, the one-particle level's header, and runs that end while
// a level's files are being written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/run/run_hooks.h"
#include "tests/run/energy_decks.h"
#include "tests/support/deck_runner.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;
using namespace krv::test::edeck;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(EnergyExpressionBreit, DeckE3) {
    JobDir job;
    job.write("krvzoq.dat", "    : eb 3600\n");
    job.write("eb.f05", deck_e3("y y n y"));
    ASSERT_EQ(job.run_here([] { return krv::KRVZOQ(); }), 0);
    // The case's option survives the one-particle level.
    EXPECT_EQ(krv::run_options.nbreit, 1);

    const EnergyFile p1f = parse_formatted(job.read("ebp1f_1.f08"));
    EXPECT_EQ(p1f.header[2], 1);
    const EnergyFile p12 = parse_formatted([&] {
        JobDir ref;
        ref.write("krvzoq.dat", "    : ee 3600\n");
        ref.write("ee.f05", one_case(e1_cases()[3], "y y n y", false) + "**\n");
        EXPECT_EQ(ref.run().status, 0);
        return ref.read("eep12_1.f08");
    }());
    ASSERT_EQ(p1f.coulomb.size(), p12.coulomb.size());
    for (std::size_t n = 0; n < p12.coulomb.size(); ++n) {
        EXPECT_EQ(p1f.coulomb[n].labels, p12.coulomb[n].labels);
        EXPECT_NEAR(p1f.coulomb[n].coef, p12.coulomb[n].coef, 1e-12);
    }
    EXPECT_FALSE(p1f.magnetic.empty());
    EXPECT_FALSE(p1f.retardation.empty());
    EXPECT_EQ(static_cast<int>(p1f.magnetic.size()), p1f.totals[4]);
    EXPECT_EQ(static_cast<int>(p1f.retardation.size()), p1f.totals[5]);
    EXPECT_EQ(p1f.closings, 3);
    // Two-line magnetic entries: the second line is 4 blanks and the coefficient in 1PD19.10.
    const std::vector<std::string> pl = lines(job.read("ebp1f_1.f08"));
    bool two_line = false, ret_line = false;
    for (std::size_t n = 0; n + 1 < pl.size(); ++n) {
        if (pl[n].rfind("  rm ", 0) == 0 && pl[n + 1].size() == 23 && pl[n + 1].rfind("    ", 0) == 0 &&
            pl[n + 1][19] == 'D')
            two_line = true;
        if (pl[n].rfind(" rmt", 0) == 0) ret_line = true;
    }
    EXPECT_TRUE(two_line);
    EXPECT_TRUE(ret_line);

    const EnergyFile h2f = parse_formatted(job.read("ebh2f_1.f08"));
    EXPECT_EQ(h2f.totals, (std::vector<int>{0, 0, 0, 0, 0, 0}));

    const EnergyFile b1 = parse_formatted(job.read("ebb12_1.f08"));
    const EnergyFile b2 = parse_formatted(job.read("ebb12_2.f08"));
    EXPECT_EQ(b1.header[2], 1);
    EXPECT_FALSE(b1.magnetic.empty());
    EXPECT_EQ(b2.header, (std::vector<int>{1, 1, 0, 1, 1}));

    const std::string l = job.read("eb.f06");
    EXPECT_TRUE(has(l, " extra magnetic integrals"));
    EXPECT_TRUE(has(l, " extra retardation truncated integrals"));

    // Read back by a later run: both levels of b12 pass the header check.
    job.write("eb.f05", deck_e3("n y n y"));
    EXPECT_EQ(job.run().status, 0);
    EXPECT_FALSE(has(job.read("eb.f06"), "incompatible with actual nbreit"));
}

// A CSF whose subshells are all closed has the configuration-average energy: its diagonal carries
// no coefficient, Coulomb or Breit (He 1s2 beside 1s 2s, C 2p*2 beside 2p2).
TEST(EnergyExpressionBreit, ClosedSubshellDiagonalIsTheAverage) {
    JobDir job;
    job.write("krvzoq.dat", "    : ec 3600\n");
    job.write("ec.f05", one_case(e1_cases()[4], "y y n y", true) + one_case(e1_cases()[5], "y y n y", true) + "**\n");
    ASSERT_EQ(job.run().status, 0);
    for (const char* f : {"ech02_1.f08", "ecc20_1.f08"}) {
        SCOPED_TRACE(f);
        const EnergyFile e = parse_formatted(job.read(f));
        EXPECT_FALSE(e.magnetic.empty());
        for (const std::vector<Entry>* blk : {&e.coulomb, &e.magnetic, &e.retardation})
            for (const Entry& x : *blk) EXPECT_FALSE(x.i == 1 && x.j == 1) << x.tag << " " << x.labels;
    }
}

// A write that fails on the energy-expression file, the state file or a scratch file of the
// builder ends the run with status 1, names the file, and leaves no energy-expression file.
TEST(EnergyExpressionFiles, WriteFailureRemovesThePartialFile) {
    struct Case {
        const char* what;
        int unit;
    };
    static int g_unit = 0;
    for (const Case c : {Case{"energy-expression file", 8}, Case{"state file", 14}, Case{"determinant pairs", 13},
                         Case{"CSF-pair Coulomb entries", 10}}) {
        SCOPED_TRACE(c.what);
        JobDir job;
        job.write("krvzoq.dat", "    : ee 3600\n");
        job.write("ee.f05", one_case(e1_cases()[4], "y y n y", false) + "**\n");
        g_unit = c.unit;
        krv::run_hooks.after_reset = [] { krv::fio::fail_nth_write(g_unit, 1); };
        const int status = job.run_here([] { return krv::KRVZOQ(); });
        krv::run_hooks.after_reset = nullptr;
        krv::fio::reset_all();
        EXPECT_EQ(status, 1);
        const std::string l = job.read("ee.f06");
        EXPECT_TRUE(has(l, " Error when writing file ")) << l;
        EXPECT_TRUE(has(l, "(unit " + std::to_string(c.unit) + "): No space left on device"));
        if (c.unit == 8) {
            EXPECT_TRUE(has(l, "eeh02_1.f08"));
        }
        EXPECT_FALSE(job.exists("eeh02_1.f08"));
    }
}

}  // namespace
