// Speed goals of the radial grid, the nuclear potential and the grid calculus on 2001 points:
// MESH_BUILD <= 1 ms, YKFUN1 <= 30 us, VINT8P <= 10 us, NUCPOT_BLD (Fermi, no vacuum
// polarisation) <= 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/nucpot_par.h"
#include "Prg_MathTRX/grid_calculus.h"
#include "Prg_MathTRX/hartree_yz.h"

namespace {

constexpr int kPoints = 2001;

// Palladium's default nucleus (Fermi distribution) and its grid.
void setup_nucleus() {
    // The reset comes first because it replaces the whole structure: arrays allocated before it
    // would be lost, and values from an earlier benchmark would otherwise stay in place.
    krv::Mod_RadMesh = {};
    for (krv::FArray<double, 1> *a :
         {&krv::Mod_RadMesh.r, &krv::Mod_RadMesh.drt, &krv::Mod_RadMesh.work,
          &krv::Mod_RadMesh.vnuc, &krv::Mod_RadMesh.cdnuc})
        a->allocate(kPoints);
    krv::grid_param = {};
    krv::nucleus_param = {};
    krv::nucleus_param.nz = 46;
    krv::nucleus_param.znuc = 46.0;
    krv::NUCPOT_PAR_SET(krv::NucleusInput{});
}

struct Hydrogen1s {
    std::vector<double> r, drt, rho, rser;
    Hydrogen1s() {
        setup_nucleus();
        // These copies can be taken only after setup_nucleus() has run, and they keep the grid
        // apart from the global arrays while the benchmarks run.
        r = krv::Mod_RadMesh.r.storage();
        drt = krv::Mod_RadMesh.drt.storage();
        rho.assign(kPoints, 0.0);
        for (int i = 0; i < kPoints; ++i)
            rho[i] = 4 * r[i] * r[i] * std::exp(-2 * r[i]);
        // Power series of the same density at the origin, with the factor r^2 left out: term k is
        // 4 (-2)^k / k!, so the list starts 4, -8, 8, -5.333. Ten terms are stored, matching the
        // 10 that YKFUN1 and VINT8P are given below.
        double c = 4.0;
        for (int m = 1; m <= 10; ++m) {
            rser.push_back(c);
            c *= -2.0 / m;
        }
    }
};

void BM_MESH_BUILD(benchmark::State &state) {
    std::vector<double> r(kPoints), drt(kPoints);
    for (auto _ : state) {
        // The first radius is an input that MESH_BUILD finds in the array itself, so it is set
        // again before each call and every pass starts from the same value.
        r[0] = 2.8460487421736e-06;
        krv::MESH_BUILD(r.data(), drt.data(), kPoints, 0.05, 0.1, 1e-12);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_MESH_BUILD)->Unit(benchmark::kMicrosecond);

void BM_YKFUN1(benchmark::State &state) {
    Hydrogen1s d;
    std::vector<double> y(kPoints), ysr(10);
    for (auto _ : state) {
        krv::YKFUN1(y.data(), ysr.data(), d.rho.data(), d.rser.data(), d.r.data(), d.drt.data(),
                    2.0, 2, 0.05, 0, 10, kPoints, kPoints);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_YKFUN1)->Unit(benchmark::kMicrosecond);

void BM_VINT8P(benchmark::State &state) {
    Hydrogen1s d;
    std::vector<double> f(kPoints);
    // The copy of 2001 doubles lies inside the timed loop, so the reported time is that of VINT8P
    // plus the copy.
    for (auto _ : state) {
        std::copy(d.rho.begin(), d.rho.end(), f.begin()); // VINT8P scales its input
        benchmark::DoNotOptimize(krv::VINT8P(f.data(), d.rser.data(), 2.0, 1, 1, kPoints, 41, 0,
                                             d.r.data(), d.drt.data(), 0.05, 10));
    }
}
BENCHMARK(BM_VINT8P)->Unit(benchmark::kMicrosecond);

void BM_NUCPOT_BLD_Fermi(benchmark::State &state) {
    // Grid and nuclear parameters are prepared outside the loop; the charge passed below has to
    // agree with the znuc set here.
    setup_nucleus();
    for (auto _ : state) {
        krv::NUCPOT_BLD(46.0);
        benchmark::DoNotOptimize(krv::Mod_RadMesh.vnuc.data());
    }
}
BENCHMARK(BM_NUCPOT_BLD_Fermi)->Unit(benchmark::kMicrosecond);

} // namespace
