// Speed goals of the integrals of stored orbitals on 2001 points (point nucleus, Z = 10):
// RKIRDF for one pair (Y^k build and final integral) <= 50 us; AMORDF <= 50 us; YZKRET
// <= 1 ms for mode >= 0 and <= 2 ms for mode < 0.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_MathTRX/bessel_gamma.h"

namespace {

constexpr double kZ = 10.0;
constexpr double kC = 137.03599911;

// Orbital i = r^gam (c0 + c1 r) e^(-beta r) in P and its multiple q_over_p in Q, with series,
// on all points.
void store(int i, int kappa, double gam, double c0, double c1, double q_over_p, double beta,
           double en) {
    krv::wfpq_rec& w = krv::Mod_OrbStore.wfpq(i);
    const int npts = krv::grid_param.npts;
    w.np = npts;
    for (int n = 1; n <= npts; ++n) {
        const double r = krv::Mod_RadMesh.r(n);
        w.p(n) = std::pow(r, gam) * (c0 + c1 * r) * std::exp(-beta * r);
        w.q(n) = q_over_p * w.p(n);
    }
    for (int m = 1; m <= 10; ++m) {
        double e = 1.0;  // (-beta)^(m-1) / (m-1)!
        for (int k = 1; k < m; ++k) e *= -beta / k;
        double e1 = 0.0;  // (-beta)^(m-2) / (m-2)!
        if (m >= 2) {
            e1 = 1.0;
            for (int k = 1; k < m - 1; ++k) e1 *= -beta / k;
        }
        w.ap(m) = c0 * e + c1 * e1;
        w.aq(m) = q_over_p * w.ap(m);
    }
    w.gam = gam;
    w.en = en;
    krv::Mod_deforbit.jjqnum(i).kappa = kappa;
    krv::Mod_deforbit.jjqnum(i).spin = 1;
}

// Dirac 1s (orbital 1) and a 2s-like and a 2p-like orbital of Z = 10.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    krv::grid_param = {};
    krv::nucleus_param = {};
    krv::solver_state = {};
    krv::Mod_RadMesh = {};
    krv::Mod_RadMesh_t& m = krv::Mod_RadMesh;
    const int npts = krv::grid_param.npts;
    for (krv::FArray<double, 1>* a :
         {&m.r, &m.drt, &m.work, &m.v, &m.p, &m.q, &m.ep, &m.eq, &m.hp, &m.hq, &m.sp, &m.sq,
          &m.ep_def, &m.eq_def, &m.epc, &m.eqc, &m.vnuc, &m.cdnuc})
        a->allocate(npts);
    m.r(1) = 0.01 / kZ;
    krv::MESH_BUILD(m.r, m.drt, npts, krv::grid_param.hmesh, krv::grid_param.bmesh,
                    krv::grid_param.tmesh);
    krv::nucleus_param.znuc = kZ;
    krv::nucleus_param.nz = 10;
    krv::nucleus_param.nuc = 1;
    krv::NUCPOT_BLD(kZ);

    krv::Mod_OrbStore.wfpq.allocate(3);
    for (int i = 1; i <= 3; ++i) {
        krv::Mod_OrbStore.wfpq(i).p.allocate(npts);
        krv::Mod_OrbStore.wfpq(i).q.allocate(npts);
    }
    krv::Mod_deforbit.norb = 3;
    const double g = std::sqrt(1.0 - (kZ / kC) * (kZ / kC));
    const double n = std::sqrt(std::pow(2.0 * kZ, 2.0 * g + 1.0) / (2.0 * krv::GAMMA(2.0 * g + 1.0)));
    store(1, -1, g, n * std::sqrt(1.0 + g), 0.0, -std::sqrt((1.0 - g) / (1.0 + g)), kZ, -50.07);
    store(2, -1, g, 10.0, -50.0, -0.01, 0.5 * kZ, -12.5);
    store(3, -2, 2.0 * g, 3.0, 0.0, -0.01, 0.5 * kZ, -12.4);
}

void BM_RKIRDF_OnePair(benchmark::State& state) {
    setup();
    for (auto _ : state) benchmark::DoNotOptimize(krv::RKIRDF(1, 1, 2, 2, 0));
}
BENCHMARK(BM_RKIRDF_OnePair)->Unit(benchmark::kMicrosecond);

void BM_AMORDF(benchmark::State& state) {
    setup();
    for (auto _ : state) benchmark::DoNotOptimize(krv::AMORDF(1, 2));
}
BENCHMARK(BM_AMORDF)->Unit(benchmark::kMicrosecond);

// Potential on all points (nmax = npts), as for the longest second pair.
void BM_YZKRET(benchmark::State& state) {
    setup();
    const int mode = static_cast<int>(state.range(0));
    const double omega = krv::solver_state.alpha * 37.5;
    for (auto _ : state) {
        krv::YZKRET(1, 2, 1, mode, krv::grid_param.npts, omega);
        benchmark::DoNotOptimize(krv::Mod_RadMesh.sp.data());
    }
}
BENCHMARK(BM_YZKRET)->Arg(0)->Arg(1)->Arg(-1)->Unit(benchmark::kMicrosecond);

}  // namespace
