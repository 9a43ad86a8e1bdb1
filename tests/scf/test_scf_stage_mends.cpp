// The SCF stage's mended behaviours, run in-process: a Bethe-logarithm notice does not end the
// run, coefficients of a file run never land past the level's own CSFs, a failed write of the
// wavefunction run is reported, and the recoil row of a finite nucleus mass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/qed/level_corrections.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/scf/drizoq.h"
#include "Prg_KWRVZOQ/scf/scfkrv.h"
#include "tests/scf/scf_decks.h"
#include "tests/support/deck_runner.h"

namespace krv {
namespace {

using test::JobDir;
using test::ScfCase;

int run_in_process(const JobDir& job, const std::string& base, const std::vector<ScfCase>& cases) {
    test::write_job(job, "    : " + base + " 3600\n", base, test::job_deck(cases));
    return job.run_here([] { return KRVZOQ(); });
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A Bethe-logarithm routine that, as the tabulated one does beyond n = 20, counts a notice.
double counting_bethe_log(int, int, bool& found) {
    ++Mod_TracErr.nerr;
    found = false;
    return 0.0;
}

TEST(ScfStageMends, BetheLogNoticeDoesNotEndTheRun) {
    JobDir job;
    set_bethelog(&counting_bethe_log);
    const int status = run_in_process(job, "s2", {ScfCase{}});
    set_bethelog(nullptr);
    EXPECT_EQ(status, 0);
    const std::string l = job.read("s2.f06");
    EXPECT_TRUE(contains(l, "warning: no bethe log to calculate Relativistic Recoil for orbital   1"));
    EXPECT_TRUE(contains(l, " Etot_(Welt.)="));
}

double g_cw3 = -1.0;
int g_calls = 0;
// The first level runs its real stage (and writes its run); the second level's coefficients are
// looked at where its iterations would start.
void capture_cw(int ilev) {
    if (++g_calls == 1) {
        int code = 0;
        SCFKRV(0.0, 0.0, 0, code, ilev);
        return;
    }
    g_cw3 = level_state.cw(3);
}

// Three coefficients on the file (Be 1s2 2s2 + 1s2 2p2, three CSFs) for a level of two CSFs
// (1s2 2p2) with icmul 0: only the level's two are taken.
TEST(ScfStageMends, FileCoefficientsStopAtTheLevelsCsfs) {
    ScfCase be1;
    be1.title = "be1 Be";
    be1.z = "4";
    be1.particles = "4";
    be1.configs = "given\n1s(2) 2s(2) :\n1s(2) 2p(2) :\nend";
    be1.mode = "-1 1 0 1 :";
    ScfCase be2 = be1;
    be2.title = "be2";
    be2.configs = "given\n1s(2) 2p(2) :\nend";
    be2.mode = "-1 3 1 0 :";
    JobDir job;
    g_cw3 = -1.0;
    g_calls = 0;
    set_scf_iteration(&capture_cw);
    run_in_process(job, "s5", {be1, be2});
    set_scf_iteration(nullptr);
    EXPECT_EQ(g_calls, 2) << job.read("s5.f06");
    EXPECT_EQ(g_cw3, 0.0);
}

// The files this stage writes cannot be written (a full device): the run ends with a report
// naming the file, exit 1.  The wavefunction run (units 9 and 9 share s2.f09) and the results
// file with the density cards and the potential blocks.
TEST(ScfStageMends, FailedWritesOfTheStagesFilesAreReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const struct {
        const char* file;
        const char* mode;
        const char* radial;
    } cases[] = {
        {"s2.f09", "-1 2 0 1 :", ":"},
        {"s2.f07", "-1 2 0 0 :", "0 0 0 0 1 0 0 1 :"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        ScfCase c;
        c.mode = k.mode;
        c.radial = k.radial;
        JobDir job;
        std::filesystem::create_symlink("/dev/full", job.path() / k.file);
        const int status = run_in_process(job, "s2", {c});
        EXPECT_EQ(status, 1);
        const std::string l = job.read("s2.f06");
        EXPECT_TRUE(contains(l, k.file)) << l;
        EXPECT_TRUE(contains(l, " FATAL ERROR JOB ENDED"));
    }
}

// He 1s^2 with the default mass: row 16 = -sum occ E^2 / (2 (M + 1) c^2), M the nuclear mass in
// electron masses; row 17 is 0 for s orbitals.
TEST(ScfStageMends, RecoilOfAFiniteNucleus) {
    ScfCase c;
    c.nucleus = "n";
    JobDir job;
    ASSERT_EQ(run_in_process(job, "s2", {c}), 0);
    const auto lines = test::lines(job.read("s2.f06"));
    double row16 = NAN, row17 = NAN, en = NAN, mass = NAN;
    for (const auto& l : lines) {
        if (l.rfind(" E(Recoil_1)_= ", 0) == 0) row16 = std::strtod(l.substr(15, 17).c_str(), nullptr);
        if (l.rfind(" E(Recoil_2)_= ", 0) == 0) row17 = std::strtod(l.substr(15, 17).c_str(), nullptr);
        if (l.rfind("      1s ", 0) == 0 && l.size() >= 78 && std::isnan(en))
            en = std::strtod(l.substr(30, 16).c_str(), nullptr);
        const auto m = l.find("atomic mass =");
        if (m != std::string::npos) mass = std::strtod(l.substr(m + 13).c_str(), nullptr);
    }
    ASSERT_FALSE(std::isnan(row16));
    ASSERT_FALSE(std::isnan(mass));
    const double c2 = 137.03599911 * 137.03599911;
    const double big_m = mass * 1822.88848 - 2.0;
    const double want = -2.0 * en * en / (2.0 * (big_m + 1.0) * c2);
    EXPECT_NEAR(row16, want, 1e-7 * std::abs(want));
    EXPECT_NEAR(row16, -2.9193e-08, 1e-4 * 2.9193e-08);
    EXPECT_EQ(row17, 0.0);
}

}  // namespace
}  // namespace krv
