// Speed goals of the radial solvers on the 2001-point grid, per call: SDI1BH U91+ 1s and H 2s
// from -Z^2/2n^2 <= 0.1 ms each.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"

namespace {

constexpr double kAlpha = 0.007297352567899266;

// Point nucleus of charge z: the case input's grid and v = -alpha Z / r.
void point_coulomb(double z) {
    krv::reset_modules();
    krv::reset_trace_state();
    krv::KRVZOQ_ALOCW(krv::grid_param.npts, false);
    krv::Mod_RadMesh.r(1) = 0.01 / z;
    krv::MESH_BUILD(krv::Mod_RadMesh.r, krv::Mod_RadMesh.drt, krv::grid_param.npts, 0.05, 0.1,
                    1e-12);
    for (int i = 1; i <= krv::grid_param.npts; ++i)
        krv::Mod_RadMesh.v(i) = -kAlpha * z / krv::Mod_RadMesh.r(i);
    krv::origin_series.ser_v.fill(0.0);
    krv::origin_series.ser_v(1) = -kAlpha * z;
    krv::nucleus_param.nuc = 1;
    krv::solver_state.zsolv = z;
    krv::solver_state.tol_e = 1e-12;
    krv::solver_state.max_eadj = 40;
}

void sdi1bh(benchmark::State& state, double z, int n, int kappa) {
    point_coulomb(z);
    const double gam = std::sqrt(kappa * kappa - z * z * kAlpha * kAlpha);
    for (auto _ : state) {
        double en = -z * z / (2.0 * n * n);
        int np = 0;
        krv::solver_state.tol_e = 1e-12;
        krv::SDI1BH(n, kappa, 0, en, gam, np);
        benchmark::DoNotOptimize(en);
    }
}

void BM_SDI1BH_U91_1s(benchmark::State& state) { sdi1bh(state, 92.0, 1, -1); }
void BM_SDI1BH_H_2s(benchmark::State& state) { sdi1bh(state, 1.0, 2, -1); }
void BM_SDI1BH_Ne_1s(benchmark::State& state) { sdi1bh(state, 10.0, 1, -1); }
void BM_SDI1BH_Xe_1s(benchmark::State& state) { sdi1bh(state, 54.0, 1, -1); }
BENCHMARK(BM_SDI1BH_U91_1s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SDI1BH_H_2s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SDI1BH_Ne_1s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SDI1BH_Xe_1s)->Unit(benchmark::kMicrosecond);

}  // namespace
