#pragma once
// Mod_RadMesh: the radial grid, the nuclear potential and charge density, and the one-orbital
// work vectors, all with one element per grid point (1..npts, npts = 2001 for the whole run);
// origin_series: the 10-term origin series that sits beside each work vector.
//
// The 18 grid arrays are allocated (and reallocated by the continuum phase) only through
// KRVZOQ_ALOCW, in the member order below.  The work vectors are shared scratch: every radial
// integral builds its integrand in `work` (series `ser_work`), and several integral routines also
// overwrite p, q, hp, hq, sp, sq; a caller keeps nothing there across such calls.
//
// Series convention: below the first grid point a function is f(r) = sum_k ser(k) r^(gam+k-1),
// k = 1..10 (a potential: r*v(r) = sum_k ser(k) r^(k-1); source terms: entry k multiplies
// r^(gam+k-2)).
#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct Mod_RadMesh_t {
    FArray<double, 1> r;       // grid radii (bohr), strictly increasing; MESH_BUILD
    FArray<double, 1> drt;     // dr/dt = r/(b r + 1) at each point; MESH_BUILD
    FArray<double, 1> work;    // integrand scratch of the radial integrals; solver elimination coefficients
    FArray<double, 1> v;       // potential of the orbital being solved (alpha-scaled, v = alpha V); direct
                               // common potential after PODKRV; FREE_PODBOUND's continuum potential
    FArray<double, 1> p;       // large component P of the orbital being solved / integrated
    FArray<double, 1> q;       // small component Q
    FArray<double, 1> ep;      // inhomogeneous term subtracted from dQ/dr (exchange, off-diagonal)
    FArray<double, 1> eq;      // inhomogeneous term added to dP/dr
    FArray<double, 1> hp;      // homogeneous solution / energy-derivative solution, P part
    FArray<double, 1> hq;      // same, Q part
    FArray<double, 1> sp;      // energy-derivative solution; Y^k/Z^k potential returned by YZKRDF
    FArray<double, 1> sq;      // energy-derivative solution; last pair density of YZKRDF/TYZKRDF
    FArray<double, 1> ep_def;  // trapezoidal integrals of the source terms per t interval
    FArray<double, 1> eq_def;  //   "
    FArray<double, 1> epc;     // ep_def plus the deferred-correction terms
    FArray<double, 1> eqc;     // eq_def plus the deferred-correction terms
    FArray<double, 1> vnuc;    // nuclear potential energy (hartree) of a charge -1; NUCPOT_BLD
    FArray<double, 1> cdnuc;   // radial nuclear charge density 4 pi r^2 rho / Z, norm 1; NUCPOT_BLD
};
inline Mod_RadMesh_t Mod_RadMesh;

// Names under which the 18 grid arrays are reported to the allocation checks (12 characters:
// the name right-aligned in 9, then three blanks), in allocation order.
inline constexpr const char* grid_arrays[18] = {
    "        r   ", "      drt   ", "     work   ", "        v   ", "        p   ", "        q   ",
    "       ep   ", "       eq   ", "       hp   ", "       hq   ", "       sp   ", "       sq   ",
    "   ep_def   ", "   eq_def   ", "      epc   ", "      eqc   ", "     vnuc   ", "    cdnuc   "};

// A 10-coefficient origin-series block, 1-based (allocated at construction, so a reset with
// `= {}` leaves it allocated and zero).
inline FArray<double, 1> series_block() { return FArray<double, 1>(nser); }

struct origin_series_t {
    FArray<double, 1> ser_work = series_block();  // series of the integrand `work`
    FArray<double, 1> ser_v = series_block();     // series of `v` (potential convention)
    FArray<double, 1> ser_p = series_block();
    FArray<double, 1> ser_q = series_block();
    FArray<double, 1> ser_ep = series_block();    // source convention (entries 2..10 used)
    FArray<double, 1> ser_eq = series_block();
    FArray<double, 1> ser_hp = series_block();
    FArray<double, 1> ser_hq = series_block();
    FArray<double, 1> ser_sp = series_block();    // series of Y^k (entry m multiplies r^(k+m)) / Z^k
    FArray<double, 1> ser_sq = series_block();    // series of the pair density in `sq`
    FArray<double, 1> ser_ep_def = series_block();
    FArray<double, 1> ser_eq_def = series_block();
    FArray<double, 1> ser_epc = series_block();
    FArray<double, 1> ser_eqc = series_block();
    double gam_work = 0.0;  // leading power of the integrand series
    double gam_sq = 0.0;    // leading power of the pair density in `sq` (YZKRDF, TYZKRDF)
    int np_sq = 0;          // points of the pair density in `sq`
    bool regul_mag = false; // YZKRDF re-expands the density series for the magnetic interaction;
                            // set from lmag_opt around the magnetic Y^k calls, cleared by the
                            // direct and exchange builders (also called lregmag)
};
inline origin_series_t origin_series;

}  // namespace krv
