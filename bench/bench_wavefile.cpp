// Wavefunction file: writing one run of 130 orbitals of 2001 points, and positioning past 20
// such runs (every read of a run rewinds and passes the earlier runs record by record).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/wavefile.h"

namespace {

using namespace krv;

constexpr int kOrbitals = maxorb;  // 130
constexpr int kConfigurations = 50;
constexpr int kRuns = 20;

std::string bench_name(const char* what) {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/bench_wavefile_" + what + "_" +
           std::to_string(::getpid());
}

// A full store of 130 orbitals on the 2001-point grid, the listing and the wavefunction file.
void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    Mod_TracErr.track_alloc = 0;  // allocation counting on, as inside a case
    const int npts = grid_param.npts;
    KRVZOQ_ALOCW(npts, false);
    Mod_RadMesh.r(1) = 0.01;
    MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, npts, grid_param.hmesh, grid_param.bmesh,
               grid_param.tmesh);
    KRVZOQ_ALOC("wfpq", true, kOrbitals, npts);
    Mod_deforbit.norb = kOrbitals;
    for (int i = 1; i <= kOrbitals; ++i) {
        wfpq_rec& w = Mod_OrbStore.wfpq(i);
        w.np = npts;
        for (int t = 1; t <= npts; ++t) {
            w.p(t) = std::sin(0.01 * t + i);
            w.q(t) = std::cos(0.01 * t + i);
        }
        Mod_deforbit.laborb_jj(i) = "o" + std::to_string(i);
        Mod_deforbit.laborb_jj(i).resize(8, ' ');
    }
    Mod_ConfigParam.nconf = kConfigurations;
    Mod_CfgList.norcon.allocate(kOrbitals, kConfigurations);
    Mod_CfgList.norcon.fill(1);
    level_state.cw.allocate(kConfigurations);
    level_state.cw.fill(0.1);
    fio::open(io_units.iout, bench_name("listing"), fio::Status::Replace);
}

// Goal: <= 20 ms per run written.
void BM_WriteRun(benchmark::State& state) {
    set_up();
    const std::string name = bench_name("write");
    fio::open(io_units.iwfout, name, fio::Status::Replace, fio::Form::Unformatted);
    for (auto _ : state) {
        FILBWR(Mod_RadMesh.p, grid_param.npts, kOrbitals, 1);
        FILBWM(level_state.cw, kConfigurations, -1.0);
        fio::flush_all();
    }
    fio::close(io_units.iwfout);
    ::unlink(name.c_str());
}
BENCHMARK(BM_WriteRun)->Unit(benchmark::kMillisecond);

// Goal: <= 0.5 s to stand at the start of run 21 after 20 full runs.
void BM_PositionPast20Runs(benchmark::State& state) {
    set_up();
    const std::string name = bench_name("move");
    fio::open(io_units.iwfout, name, fio::Status::Replace, fio::Form::Unformatted);
    for (int k = 1; k <= kRuns; ++k) {
        FILBWR(Mod_RadMesh.p, grid_param.npts, kOrbitals, k);
        FILBWM(level_state.cw, kConfigurations, -k);
    }
    for (auto _ : state) FILMOV(kRuns + 1, io_units.iwfout, Mod_RadMesh.p, grid_param.npts, false);
    fio::close(io_units.iwfout);
    ::unlink(name.c_str());
}
BENCHMARK(BM_PositionPast20Runs)->Unit(benchmark::kMillisecond);

}  // namespace
