// Speed of the extended-nucleus Uehling potentials on a full radial grid.
// Goals: V11FER on the 2001 points of a Fermi nucleus <= 50 ms; V11HOM on 2001 points <= 2 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/qed/vacpol_extended.h"

namespace {

constexpr int kPoints = 2001;

// Log-linear-like grid from 1e-6 bohr with the nuclear radius at point 41 (Z = 46).
void set_up_grid() {
    krv::Mod_RadMesh.r.allocate(kPoints);
    const double r41 = 1.1e-4;
    for (int i = 1; i <= kPoints; ++i) krv::Mod_RadMesh.r(i) = r41 * std::exp(0.01 * (i - 41));
    krv::nucleus_param.nuc = 41;
    krv::nucleus_param.znuc = 46.0;
    krv::nucleus_param.aferm = 0.1 * r41;
}

void BM_V11FER_Grid(benchmark::State& state) {
    set_up_grid();
    for (auto _ : state) {
        krv::vp_fermi_state = {};
        double s = 0.0;
        for (int i = 1; i <= kPoints; ++i) s += krv::V11FER(krv::kVpLengthScale * krv::Mod_RadMesh.r(i));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_V11FER_Grid)->Unit(benchmark::kMillisecond);

void BM_V11HOM_Grid(benchmark::State& state) {
    set_up_grid();
    for (auto _ : state) {
        double s = 0.0;
        for (int i = 1; i <= kPoints; ++i) s += krv::V11HOM(krv::kVpLengthScale * krv::Mod_RadMesh.r(i));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_V11HOM_Grid)->Unit(benchmark::kMillisecond);

}  // namespace
