// The SCF input through whole runs: the helium deck's mass lines, and eigenstate looping with
// the carbon 2p2 J = 0 deck (two eigenstates): one pass per eigenstate, later passes read the
// SCF input and the energy expression the first pass kept, and errors raised in the SCF
// iterations of a looping pass fail that pass only.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/run/eigenstate_passes.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/scf/drizoq.h"
#include "tests/support/deck_runner.h"
#include "tests/support/scf_records.h"

namespace krv {
namespace {

using test::JobDir;
using test::lines;

std::string deck_d(const std::string& neigv) {
    return "*cj0 carbon 2p2 J=0\n    :\n    n\n    6\n    krv\n    y y n y\n    neg\n    n\n"
           "    ener\n    n n :\n    n\n    n\n    n\n    6\n    given\n    1s(2) 2s(2) 2p(2) :\n"
           "end\n    0 :\n    n\n    " + neigv +
           "\n    0 :\n    0 1 0 1 :\n    0\n    n\n    n\n    n\n    n\n    :\n**\n";
}

TEST(ScfInputJob, HeliumMassLines) {
    JobDir job;
    test::write_job(job, "    : he :\n", "he",
                    "*he1 helium ground state\n    :\n    n\n    2\n    krv\n    y n y y\n    neg\n"
                    "    n\n    ener\n    n n :\n    n\n    n\n    n\n    2\n    given\n    1s(2) :\n"
                    "end\n    0 :\n    n\n" + std::string(test::kScfRecords) + test::kRadialOutputEnd +
                    "**\n");
    const test::RunResult r = job.run();
    const std::string f06 = job.read("he.f06");
    EXPECT_EQ(r.status, 0) << f06;
    // Unit 6 is the listing under the default unit table.
    EXPECT_NE(f06.find("\n  amnuc=   4.0026032541500003     \n  amass=   7294.2993620005482     \n"
                       "  b=   7295.2993620005482     \n  eb=   7295.2993620005482     \n"),
              std::string::npos)
        << f06;
    EXPECT_TRUE(job.exists("he.f09"));  // nec 1: the output wavefunction file is opened
}

enum class Inject { None, Counted, Fatal, FatalOutsideWindow, CountedOutsideWindow, EnergyFileChanged };
Inject g_inject = Inject::None;
std::vector<int> g_passes;  // passes whose iteration step ran

void iteration(int) {
    g_passes.push_back(eig_loop.ipass);
    if (eig_loop.ipass != 1) return;
    switch (g_inject) {
        case Inject::None: break;
        case Inject::Counted: WR_ERM(false, true, "orbital 2p did not converge"); break;
        case Inject::Fatal: WR_ERM(true, true, "orbital 2p did not converge"); break;
        case Inject::FatalOutsideWindow:
            Mod_TracErr.lloop = false;  // as a report raised before the iterations would see it
            WR_ERM(true, true, "orbital 2p did not converge");
            break;
        case Inject::CountedOutsideWindow:
            Mod_TracErr.lloop = false;
            WR_ERM(false, true, "orbital 2p did not converge");
            Mod_TracErr.lloop = true;
            break;
        case Inject::EnergyFileChanged: {
            // The kept energy-expression file (formatted, 5I10 header) claims three CSFs: the next
            // pass, which reads it instead of computing it again, must refuse it.
            std::fstream f("necj0_1.f08", std::ios::in | std::ios::out);
            f.seekp(10);
            f << "         3";
            break;
        }
    }
}

int count(const std::vector<std::string>& v, const std::string& line) {
    int n = 0;
    for (const std::string& l : v) n += l == line;
    return n;
}

const std::string kLooping =
    " FATAL ERROR WHILE LOOPING, run will continue to try to get the other eigenstates";
const std::string kBypass = " STOP bypassed in krvzoq, to enable looping";
const std::string kFatalEnd = " FATAL ERROR JOB ENDED " + std::string(20, '?');

TEST(ScfInputJob, DeckDRunsOnePassPerEigenstate) {
    struct Case {
        const char* name;
        const char* neigv;
        Inject inject;
        int status;
        std::vector<int> passes;
        int energy_lines;
        bool looping_lines, bypass;
    };
    const std::vector<Case> cases = {
        {"all, no error", "0 all", Inject::None, 0, {1, 2}, 2, false, false},
        {"all, counted error in pass 1", "0 all", Inject::Counted, 3, {1, 2}, 2, false, true},
        {"all, fatal error in the iterations", "0 ALL", Inject::Fatal, 3, {1, 2}, 2, true, true},
        {"all, fatal error outside the iterations", "0 all", Inject::FatalOutsideWindow, 1, {1}, 0,
         false, false},
        {"all, counted error outside the iterations", "0 all", Inject::CountedOutsideWindow, 3,
         {1, 2}, 2, false, true},
        {"one eigenstate, counted error", "1", Inject::Counted, 1, {1}, 0, false, false},
        {"selected by label", "0 [1s0]#1", Inject::None, 0, {1}, 0, false, false},
        {"label of no level", "0 [3p1]#1", Inject::None, 1, {}, 0, false, false},
        {"one eigenstate, fatal error", "2", Inject::Fatal, 1, {1}, 0, false, false},
        {"all, kept energy expression changed after pass 1", "0 all", Inject::EnergyFileChanged, 1,
         {1}, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobDir job;
        test::write_job(job, "    : ne :\n", "ne", deck_d(c.neigv));
        g_inject = c.inject;
        g_passes.clear();
        set_scf_iteration(&iteration);
        const int status = job.run_here([] { return KRVZOQ(); });
        set_scf_iteration(nullptr);
        const std::string f06 = job.read("ne.f06");
        const std::vector<std::string> listing = lines(f06);
        EXPECT_EQ(status, c.status) << f06;
        EXPECT_EQ(g_passes, c.passes);

        // The deck is read on the first pass only: one set of mass lines.
        EXPECT_EQ(count(listing, "  amnuc=   12.000000000000000     "), c.passes.empty() ? 0 : 1);
        EXPECT_EQ(count(listing, kLooping), c.looping_lines ? 1 : 0);
        EXPECT_EQ(count(listing, " State was # 1"), c.looping_lines ? 1 : 0);
        EXPECT_EQ(count(listing, kBypass), c.bypass ? 1 : 0);
        EXPECT_EQ(count(listing, kFatalEnd), c.status == 1 && c.inject != Inject::Counted ? 1 : 0);
        EXPECT_EQ(f06.find(" Total CPU Time for this job was ") != std::string::npos, c.status != 1);
        EXPECT_EQ(count(listing, "  read from unit iba_fil, is larger than nconf"),
                  c.inject == Inject::EnergyFileChanged ? 1 : 0)
            << f06;

        const std::vector<std::string> res = lines(job.read("ne.f07"));
        ASSERT_EQ(res.size(), 1u + static_cast<std::size_t>(c.energy_lines));
        for (std::size_t i = 1; i < res.size(); ++i) {
            EXPECT_EQ(res[i].rfind("=\"=\",", 0), 0u) << res[i];
            EXPECT_EQ(res[i].substr(res[i].size() - 7), " energy") << res[i];
        }
        // A failed pass keeps the fields of its line; its numeric results read "failed".
        if (c.status == 3) {
            EXPECT_NE(res[1].find(",  failed,"), std::string::npos) << res[1];
            EXPECT_NE(res[1].find(",            failed,      failed, energy"), std::string::npos)
                << res[1];
            EXPECT_EQ(res[2].find("failed"), std::string::npos) << res[2];
            EXPECT_EQ(std::count(res[1].begin(), res[1].end(), ','),
                      std::count(res[2].begin(), res[2].end(), ','));
            EXPECT_EQ(res[1].size(), res[2].size());
        }
    }
}

// The energy line of a failed state: same fields and widths, its results replaced.
TEST(ScfInputJob, EnergyLineOfAFailedState) {
    lev_store = {};
    lev_store.ieig(1) = 2;
    lev_store.cf_label(1) = "(2s)2 (2p)2      ";
    lev_store.cf_label_len(1) = 11;
    lev_store.lev_label(1) = std::string(11, ' ') + "[3P0]#1";
    lev_store.lev_weight(1) = 0.987654321;
    const std::string f18 = std::string(12, ' ') + "failed";
    EXPECT_EQ(looping_energy_line(-1.0, 0.0, 1),
              "=\"=\",   2,(2s)2 (2p)2,           [3P0]#1,  failed,   0,," + std::string(18, ' ') +
                  ", 0.00000,," + f18 + "," + f18 + "," + f18 + ",      failed, energy");
    EXPECT_EQ(looping_energy_line(-1.0, 0.0, 1).size(), looping_energy_line(-1.0, 0.0).size());
    lev_store = {};
}

}  // namespace
}  // namespace krv
