#pragma once
// One-particle quantities of stored orbitals, integrated on the grid with the origin series.
namespace krv {

// <j|h|i> of the radial Dirac operator in the nuclear potential vnuc with the rest energy
// removed (hartree); for a spin-0 particle the Klein-Gordon energy averaged with orbital j.
// 0 when kappa_i != kappa_j.  Overwrites p, q, hp, hq, sp, sq, work and their series.
double AMORDF(int i, int j);

// The reduced mass (electron masses) that the one-particle operator of orbital i carries in its
// rest-mass term: the exotic particle's for a particle kind other than 0, the electron's else.
// AMORDF and the exchange terms derived from it take the same one.
double particle_reduced_mass(int i);

// Kinetic-energy expectation value of a Dirac orbital: half of <c alpha.p> (hartree).
double EKIRDF(int i);

// Radius (bohr) of the maximum of P^2 + Q^2: the vertex of the parabola through the largest
// grid value and its two neighbours, or the grid radius when the maximum is at an end.  An
// orbital that is not loaded (np = 0) gives 0.
double RMAXDENS_WFREL(int i);

}  // namespace krv
