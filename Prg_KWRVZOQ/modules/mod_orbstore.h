#pragma once
// Mod_OrbStore: the orbital store wfpq, one wfpq_rec per orbital of the level.  Allocated and
// freed as the group "wfpq" of KRVZOQ_ALOC (orbital count, grid size); whole orbitals move in and
// out only through WA1RDF, WAVRDF, STWRDF and CLWRDF.
#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct wfpq_rec {
    int np = 0;          // grid points in use, 1..npts; 0: orbital not loaded.  STWRDF
    double gam = 0.0;    // leading power of the origin series of P and Q; wavefunction reader, SCF
    double occup = 0.0;  // (generalised) occupation number
    double en = 0.0;     // orbital energy (hartree)
    FArray<double, 1> ap = FArray<double, 1>(nser);  // P(r) = sum_k ap(k) r^(gam+k-1), r <= r(1)
    FArray<double, 1> p;  // P at the grid points, npts entries (allocated by the group "wfpq")
    FArray<double, 1> aq = FArray<double, 1>(nser);  // series of Q, same leading power gam
    FArray<double, 1> q;  // Q at the grid points, npts entries
    // Points beyond np are zero after CLWRDF; STWRDF never writes beyond the np it stores.
};

struct Mod_OrbStore_t {
    FArray<wfpq_rec, 1> wfpq;  // wfpq(1..norb_alloc); group "wfpq"
    int norb_alloc = 0;        // first size of the last "wfpq" allocation (its release loop uses it)
};
inline Mod_OrbStore_t Mod_OrbStore;

}  // namespace krv
