// Speed goals of the radial solvers on the 2001-point grid, per call: SDI1BH U91+ 1s and H 2s
// from -Z^2/2n^2 <= 0.1 ms each; SDI3BI method 1 on the Ne9+ manufactured 1s <= 0.1 ms,
// methods 3 and 4 <= 0.3 ms; one SDS3BI call <= 0.05 ms; SKG3BH pion Z = 6 1s <= 0.3 ms;
// SDI1FR at E = 0.01 with normalisation <= 5 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/reversed_products.h"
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
void point_coulomb(double z, double m = 1.0) {
    // Resets the modules first, so callers must make their own settings after this call or lose
    // them.
    krv::reset_modules();
    krv::reset_trace_state();
    krv::KRVZOQ_ALOCW(krv::grid_param.npts, false);
    // The first radius shrinks with the orbit of a heavier particle: z = 6 and m = 273.13 give
    // about 6.1e-6, against 0.01 for hydrogen.
    krv::Mod_RadMesh.r(1) = 0.01 / (z * m);
    krv::MESH_BUILD(krv::Mod_RadMesh.r, krv::Mod_RadMesh.drt, krv::grid_param.npts, 0.05, 0.1,
                    1e-12);
    for (int i = 1; i <= krv::grid_param.npts; ++i)
        krv::Mod_RadMesh.v(i) = -kAlpha * z / krv::Mod_RadMesh.r(i);
    // The series belongs to r v(r), so a point charge has the constant term alone, and index k
    // stands for the power r^(k-1).
    krv::origin_series.ser_v.fill(0.0);
    krv::origin_series.ser_v(1) = -kAlpha * z;
    krv::nucleus_param.nuc = 1;
    krv::solver_state.zsolv = z;
    krv::solver_state.tol_e = 1e-12;
    krv::solver_state.max_eadj = 40;
}

void sdi1bh(benchmark::State& state, double z, int n, int kappa) {
    point_coulomb(z);
    // Exponent of the orbital at the origin, real as long as z alpha is below |kappa|; for z = 92
    // and kappa = -1 it is about 0.741.
    const double gam = std::sqrt(kappa * kappa - z * z * kAlpha * kAlpha);
    for (auto _ : state) {
        // Energy, point count and tolerance are set again in each pass. Without that, a later call
        // could start from the converged energy and look faster than a solution from -z^2/2n^2,
        // which is -4232 for U91+ 1s and -0.125 for H 2s.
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

// Ne9+ 1s as an SCF problem whose solution is the exact Dirac 1s: the potential gets
// d = 0.3 e^-r and the sources alpha d P, alpha d Q of the exact orbital.
struct Manufactured {
    double gam, p0, q0;
    Manufactured() {
        const double z = 10.0;
        point_coulomb(z);
        gam = std::sqrt(1.0 - z * z * kAlpha * kAlpha);
        // Normalises the exact orbital: the integral of r^(2 gam) e^(-2zr) is Gamma(2 gam + 1) /
        // (2z)^(2 gam + 1), and p0^2 + q0^2 = 2 nrm^2, so the integral of P^2 + Q^2 becomes one.
        const double nrm = std::sqrt(std::pow(2.0 * z, 2.0 * gam + 1.0) / (2.0 * std::tgamma(2.0 * gam + 1.0)));
        p0 = nrm * std::sqrt(1.0 + gam);
        q0 = -nrm * std::sqrt(1.0 - gam);
        double d[10], ps[10], qs[10], f = 1.0;
        // Series coefficients without the factor r^gam: d has 0.3 (-1)^k / k!, that is 0.3, -0.3,
        // 0.15, and P has p0 (-z)^k / k!, that is p0, -10 p0, 50 p0.
        for (int k = 0; k < 10; ++k) {
            d[k] = 0.3 * f;
            ps[k] = p0 * std::pow(-z, k) / std::tgamma(k + 1.0);
            qs[k] = q0 * std::pow(-z, k) / std::tgamma(k + 1.0);
            f *= -1.0 / (k + 1);
        }
        krv::Mod_RadMesh_t& R = krv::Mod_RadMesh;
        for (int i = 1; i <= krv::grid_param.npts; ++i) {
            const double r = R.r(i), dd = 0.3 * std::exp(-r);
            const double e = std::pow(r, gam) * std::exp(-z * r);
            // The added potential and the sources cancel for the exact orbital, which leaves the
            // plain Coulomb equation. The potential is added to the values point_coulomb() has
            // stored, so that call has to come first.
            R.v(i) += kAlpha * dd;
            R.ep(i) = kAlpha * dd * p0 * e;
            R.eq(i) = kAlpha * dd * q0 * e;
        }
        // The extra terms start at index 2 because d is finite at the origin while the series is
        // that of r times the potential. The sources need products of two series: at k = 3 the
        // coefficient is ps[0] d[1] + ps[1] d[0], two terms, hence the count k - 1.
        for (int k = 2; k <= 10; ++k) {
            krv::origin_series.ser_v(k) += kAlpha * d[k - 2];
            krv::origin_series.ser_ep(k) = kAlpha * krv::PC1111(ps, d, k - 1);
            krv::origin_series.ser_eq(k) = kAlpha * krv::PC1111(qs, d, k - 1);
        }
    }
};

void sdi3bi(benchmark::State& state, int meth) {
    // Building this object fills the global potential and sources and resets the modules, so it
    // must come before the solver settings below.
    const Manufactured m;
    krv::solver_state.meth = meth;
    krv::solver_state.isingle = 0;
    for (auto _ : state) {
        // The start is the non-relativistic energy -z^2/2, about 0.067 above the solution. The
        // amplitudes are copied into locals in each pass, so m keeps the exact values.
        double en = -50.0, p0 = m.p0, q0 = m.q0, anorm = 0.0;
        int np = 0, mtp = 0;
        krv::SDI3BI(en, m.gam, p0, q0, 1, -1, 0, np, anorm, mtp);
        benchmark::DoNotOptimize(en);
    }
}
void BM_SDI3BI_meth1(benchmark::State& state) { sdi3bi(state, 1); }
void BM_SDI3BI_meth3(benchmark::State& state) { sdi3bi(state, 3); }
void BM_SDI3BI_meth4(benchmark::State& state) { sdi3bi(state, 4); }
BENCHMARK(BM_SDI3BI_meth1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SDI3BI_meth3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SDI3BI_meth4)->Unit(benchmark::kMicrosecond);

void BM_SDS3BI(benchmark::State& state) {
    const Manufactured m;
    krv::solver_state.meth = 1;
    krv::solver_state.isingle = 1;
    for (auto _ : state) {
        // Starts from the exact Dirac energy (gam - 1) / alpha^2 for z = 10, in contrast to the
        // rounder start of the sdi3bi cases.
        double en = -50.0667420168693, p0 = m.p0, q0 = m.q0, anorm = 0.0;
        int np = 0, mtp = 0;
        krv::SDS3BI(en, m.gam, p0, q0, 1, -1, 0, np, anorm, mtp);
        benchmark::DoNotOptimize(en);
    }
}
BENCHMARK(BM_SDS3BI)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

void BM_SKG3BH_pion_C5(benchmark::State& state) {
    const double z = 6.0, m = 273.13196479985766;
    point_coulomb(z, m);
    krv::nucleus_param.redm_ex = m;
    // The nuclear potential is stored here without the factor alpha that v carries, and its series
    // has to follow the same convention.
    for (int i = 1; i <= krv::grid_param.npts; ++i)
        krv::Mod_RadMesh.vnuc(i) = -z / krv::Mod_RadMesh.r(i);
    krv::nucleus_param.ser_vnuc.fill(0.0);
    krv::nucleus_param.ser_vnuc(1) = -z;
    // Exponent of the Klein-Gordon s wave, about 0.998 here. The root is real up to z alpha = 1/2,
    // a lower limit than in the Dirac case.
    const double gam = 0.5 + std::sqrt(0.25 - z * z * kAlpha * kAlpha);
    krv::fio::open(6, "/dev/null", krv::fio::Status::Replace);  // the energy lines
    for (auto _ : state) {
        // Bohr energy scaled by the particle's mass, about -4916 hartree; it and p0 are restored
        // in each pass so that the calls start alike.
        double en = -z * z * m / 2.0;
        int np = 0;
        krv::solver_state.p0 = 1.0;
        krv::listing_state.nline = 0;  // no page titles between the energy lines
        krv::SKG3BH(1, -1, -99, en, gam, np);
        benchmark::DoNotOptimize(en);
    }
    krv::fio::close(6);
}
BENCHMARK(BM_SKG3BH_pion_C5)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// H continuum s wave at 0.01 hartree with light speed 1000 c, normalised on its window.
void BM_SDI1FR_norm(benchmark::State& state) {
    point_coulomb(1.0);
    const double alpha = kAlpha / 1000.0;
    // point_coulomb() has used the ordinary alpha, so the constant, the grid potential, its origin
    // series and the coefficient of the 1/r tail are all replaced together. If one kept the old
    // value, the inner solution, the grid and the outer region would describe different
    // potentials.
    krv::solver_state.alpha = alpha;
    for (int i = 1; i <= krv::grid_param.npts; ++i)
        krv::Mod_RadMesh.v(i) = -alpha / krv::Mod_RadMesh.r(i);
    krv::origin_series.ser_v(1) = -alpha;
    krv::free_tail = {};
    krv::free_tail.c[1] = -alpha;
    // With this alpha, gam differs from one by less than 3e-11, so the wave is practically the
    // non-relativistic one.
    const double gam = std::sqrt(1.0 - alpha * alpha);
    for (auto _ : state) {
        double factor = 0.0;
        krv::SDI1FR(-1, 0.01, gam, krv::grid_param.npts, 0.0, 0.0, true, true, factor, false);
        benchmark::DoNotOptimize(factor);
    }
}
BENCHMARK(BM_SDI1FR_norm)->Unit(benchmark::kMicrosecond);

}  // namespace
