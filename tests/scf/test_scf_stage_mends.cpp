// The SCF stage's mended behaviours, run in-process: a Bethe-logarithm notice does not end the
// run, coefficients of a file run never land past the level's own CSFs, a failed write of the
// wavefunction run is reported, and the recoil row of a finite nucleus mass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/qed/level_corrections.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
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

namespace krv {
namespace {

double g_size_quadrature = 0.0;
// After the real iterations step, the pion's size energy by a quadrature of its own: Simpson's
// rule in the grid variable t (dr = drt dt) of TFPPV(r) (P^2 + Q^2), times the occupation.
void size_by_quadrature(int ilev) {
    int code = 0;
    SCFKRV(0.0, 0.0, 0, code, ilev);
    const wfpq_rec& w = Mod_OrbStore.wfpq(1);
    const int n = w.np % 2 == 1 ? w.np : w.np - 1;
    double s = 0.0;
    for (int k = 1; k <= n; ++k) {
        const double r = Mod_RadMesh.r(k);
        const double f = TFPPV(r) * (w.p(k) * w.p(k) + w.q(k) * w.q(k)) * Mod_RadMesh.drt(k);
        s += f * (k == 1 || k == n ? 1.0 : (k % 2 == 0 ? 4.0 : 2.0));
    }
    // Below r(1): the density from the orbital's origin series, TFPPV as a + b r^2 through its
    // values at 0 and r(1), integrated term by term.
    const double r1 = Mod_RadMesh.r(1);
    const double a = TFPPV(0.0), b = (TFPPV(r1) - a) / (r1 * r1);
    double below = 0.0;
    for (int m = 1; m <= 10; ++m) {
        double c = 0.0;
        for (int i = 1; i <= m; ++i) c += w.ap(i) * w.ap(m + 1 - i) + w.aq(i) * w.aq(m + 1 - i);
        const double e = 2.0 * w.gam + m - 1.0;
        below += c * (a * std::pow(r1, e + 1.0) / (e + 1.0) + b * std::pow(r1, e + 3.0) / (e + 3.0));
    }
    g_size_quadrature = w.occup * (s * grid_param.hmesh / 3.0 + below);
}

TEST(ScfStageMends, PionSizeRowIsTheExpectationOfTheSizePotential) {
    ScfCase pi6;
    pi6.title = "pi6 pionic C 1s";
    pi6.z = "6";
    pi6.particles = "1";
    pi6.exotic = "y pion";
    pi6.nucleus = "y 401 :";
    pi6.configs = "given\n1s@](1) :\nend";
    pi6.projection = "n\n    n";
    pi6.mode = "-1 1 0 0 :";
    JobDir job;
    set_scf_iteration(&size_by_quadrature);
    const int status = run_in_process(job, "s6", {pi6});
    set_scf_iteration(nullptr);
    ASSERT_EQ(status, 0);
    double row19 = NAN;
    for (const auto& l : test::lines(job.read("s6.f06")))
        if (l.rfind(" E(Part._siz)= ", 0) == 0) row19 = std::strtod(l.substr(15, 17).c_str(), nullptr);
    ASSERT_GT(g_size_quadrature, 0.0);
    // Simpson's rule meets the kinks of the overlap potential at |R - a| and R + a (the pion
    // orbital spans 167 points of the grid), which bounds this check at about 1e-4.
    EXPECT_NEAR(row19, g_size_quadrature, 2e-4 * g_size_quadrature);
}

}  // namespace
}  // namespace krv
