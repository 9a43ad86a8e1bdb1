#pragma once
// Accessors of the orbital store wfpq (Mod_OrbStore): whole orbitals move between the store and
// the one-orbital work vectors of Mod_RadMesh (with their 10-term origin series) only through
// these four routines.  Orbital indices are 1-based positions in the jj orbital table; grid
// arrays hold npts (grid_param) values, series arrays 10.  None checks its arguments, reports an
// error or pushes a routine name.
#include "Prg_GenUtils/farray.h"

namespace krv {

// Copies orbital i out: np, gam, the series of P and Q, P and Q on 1..np, zeros on np+1..npts.
void WA1RDF(FArray<double, 1>& p, FArray<double, 1>& pser, FArray<double, 1>& q,
            FArray<double, 1>& qser, int& np, double& gam, int i);

// Copies P of orbital i and Q of orbital j out (np, gam and series of each), all npts stored
// values without zero fill.
void WAVRDF(FArray<double, 1>& p, FArray<double, 1>& pser, FArray<double, 1>& q,
            FArray<double, 1>& qser, int& npi, int& npj, double& gami, double& gamj, int i, int j);

// Stores P (npp points) and its series into orbital i and the series of Q into orbital j; with
// i = j Q is stored on 1..npp (npq unused), otherwise orbital j gets np = npq and Q on 1..npq.
// Nothing beyond the stored count is written.
void STWRDF(const FArray<double, 1>& p, const FArray<double, 1>& pser, const FArray<double, 1>& q,
            const FArray<double, 1>& qser, int npp, int npq, int i, int j);

// Clears work(1..npts) and, for orbitals 1..n, both series and both grid arrays; np, gam, occup
// and en stay as they are.
void CLWRDF(FArray<double, 1>& work, int n);

}  // namespace krv
