#pragma once
// The SCF results table of a level.
namespace krv {

// Prints the level's results: one row per orbital (kinetic energy, orbital energy in hartree
// and eV, one-particle energy, normalisation defect above 1e-8), the total energy from the
// one-particle integrals (and, when every orbital was made self-consistent, from the orbital
// energies too), the energy components ecomp 8..14, the retardation summary, the radial
// moments, the overlaps and (iodl > 0) the off-diagonal Lagrange multipliers.  Writes
// ecomp(14), the nuclear attraction energy, and returns the total energy in etot.
void RESRDF(int iodl, double& etot);

}  // namespace krv
