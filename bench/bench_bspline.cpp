// Speed goals of the B-spline basis (60 splines of order 11, box at grid point 480 of the Z = 1
// grid): SETMAT <= 1 ms, SDHSPL (assembly and DSYGVD of order 120) <= 15 ms, one SDISPL call
// without constraints <= 30 ms, with 10 constraints <= 50 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Prg_GenUtils/run_stop.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/solvers/bspline_basis.h"
#include "Prg_KWRVZOQ/solvers/bspline_solver.h"

namespace {

using namespace krv;

constexpr int kN = 60, kK = 11, kBox = 480;

// The Z = 1 point-nucleus grid, v = -alpha/r, the box and its quadrature, and norb orbitals in
// the store.
void setup(int norb) {
    reset_modules();
    KRVZOQ_ALOCW(grid_param.npts, false);
    Mod_RadMesh.r(1) = 0.01;
    MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, 0.05, 0.1, 1e-12);
    nucleus_param.nuc = 1;
    const double a = solver_state.alpha;
    for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.v(i) = -a / Mod_RadMesh.r(i);
    origin_series.ser_v(1) = -a;
    MKGRID(kN, kK, kBox, Mod_defspline.tknot.data());
    INISPL(Mod_defspline.tknot.data(), kN, kK);
    Mod_OrbStore.wfpq.allocate(norb);
    for (int i = 1; i <= norb; ++i) {
        Mod_OrbStore.wfpq(i).p.allocate(grid_param.npts);
        Mod_OrbStore.wfpq(i).q.allocate(grid_param.npts);
    }
    Mod_ScfState.lagcode.allocate(norb, norb);
    Mod_ScfState.lagcode.fill(-2);
    Mod_ScfState.nodl = norb * (norb - 1) / 2;
    Mod_ScfState.epslag.allocate(std::max(1, Mod_ScfState.nodl));
    spl_options.iproj_op = 1;
    spl_options.iasolv.fill(1);
}

double gam1() { return std::sqrt(1.0 - solver_state.alpha * solver_state.alpha); }

// Sources of a 1s-like function r^gam e^(-1.2 r) that is not an eigenstate of v: its residual in
// the Dirac equation of v at E = -0.6.
void sources() {
    const double a = solver_state.alpha, c = 1.0 / a, g = gam1(), beta = 1.2, e = -0.6;
    const double pa = std::sqrt(1.0 + g), qb = -std::sqrt(1.0 - g);
    const double cq = -pa * beta - qb * (2.0 * c + e / c);  // eq = F cq, F = r^g e^(-beta r)
    const double cp = qb * beta - pa * e / c;               // ep = F cp
    for (int i = 1; i <= grid_param.npts; ++i) {
        const double r = Mod_RadMesh.r(i);
        const double f = std::pow(r, g) * std::exp(-beta * r);
        Mod_RadMesh.ep(i) = cp * f;
        Mod_RadMesh.eq(i) = cq * f;
    }
    double t = 1.0;
    for (int m = 2; m <= nser; ++m) {
        origin_series.ser_ep(m) = cp * t;
        origin_series.ser_eq(m) = cq * t;
        t *= -beta / (m - 1);
    }
}

void BM_SETMAT(benchmark::State& state) {
    setup(1);
    for (auto _ : state) SETMAT(kN, kK, Mod_defspline.tknot.data());
}
BENCHMARK(BM_SETMAT)->Unit(benchmark::kMicrosecond);

void BM_SDHSPL(benchmark::State& state) {
    setup(1);
    SETMAT(kN, kK, Mod_defspline.tknot.data());
    for (auto _ : state)
        SDHSPL(kN, -1, Mod_defspline.spl_eig.data(), Mod_defspline.spl_vec.data(),
               1.0 / solver_state.alpha);
}
BENCHMARK(BM_SDHSPL)->Unit(benchmark::kMillisecond);

// One orbital; with constraints, orbitals 1..nc of the store (the spline states 2s, 3s, ... of
// v) are coupled to it with code 5.
void BM_SDISPL(benchmark::State& state) {
    const int nc = static_cast<int>(state.range(0));
    const int norb = nc + 1;
    setup(norb);
    SETMAT(kN, kK, Mod_defspline.tknot.data());
    SDHSPL(kN, -1, Mod_defspline.spl_eig.data(), Mod_defspline.spl_vec.data(),
           1.0 / solver_state.alpha);
    const double* t = Mod_defspline.tknot.data();
    for (int j = 1; j <= nc; ++j) {
        wfpq_rec& w = Mod_OrbStore.wfpq(j);
        const double* cp = Mod_defspline.spl_vec.ptr(1, kN + 1 + j);
        const double* cq = Mod_defspline.spl_vec.ptr(kN + 1, kN + 1 + j);
        for (int i = 1; i < kBox; ++i) {
            w.p(i) = BVALUE(t, cp, kN, kK, Mod_RadMesh.r(i), 0);
            w.q(i) = BVALUE(t, cq, kN, kK, Mod_RadMesh.r(i), 0);
        }
        const double r1g = std::pow(Mod_RadMesh.r(1), gam1());
        w.ap(1) = w.p(1) / r1g;
        w.aq(1) = w.q(1) / r1g;
        w.np = kBox - 1;
        w.gam = gam1();
        w.occup = 1.0;
        Mod_ScfState.lagcode(norb, j) = 5;
    }
    double en = 0.0, anorm = 0.0;
    for (auto _ : state) {
        sources();
        try {
            SDISPL(en, gam1(), 1.0, -1.0, 1, -1, norb, anorm, kBox, kK, kN, norb);
        } catch (const RunStop&) {
            state.SkipWithError("no root");
            break;
        }
    }
    state.counters["E"] = en;
}
BENCHMARK(BM_SDISPL)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
