#pragma once
// Starting orbitals of a level's SCF.
#include "Prg_GenUtils/farray.h"

namespace krv {

// Thomas-Fermi screening potential at r (bohr) for the charge sum s = z + q: s (1 - f^2) / r
// with the rational fit f of the Thomas-Fermi function; 0 for s < 1e-4.
double POTETF(double r, double z, double q);

// Solves, for every orbital with ido 1 (first) and then ido 2, the one-particle radial equation
// (Dirac, or Klein-Gordon for a spin-0 exotic particle) in the nuclear potential of step 1's
// charge screened by the Thomas-Fermi potential of the other particles (ido 1) or in the bare
// Coulomb potential of zhyd(i) (ido 2), and stores it.  Every orbital gets its origin power and
// trial energy.  A solver failure ends the routine (" Called by iwfrdf for orbital ").  At the
// end the nuclear potential is that of the charge the SCF starts with.
void IWFRDF(FArray<int, 1>& ido, FArray<double, 1>& zhyd);

// B-spline virtual orbitals of a configuration-interaction run (ido 4): requires the canonical
// order; sets up the spline box from the other orbitals' extent and orthogonalises the set.
void IWFRCI(FArray<int, 1>& ido);

}  // namespace krv
