#pragma once
// Rotations of the orbital pairs that single excitations of the level's CSF list connect.
//
// When the list holds the CSFs of a single excitation a -> b (an extra one-electron entry of
// the energy expression), rotating the two orbitals into each other is nearly the same change
// of the level as mixing in those CSFs: the energy hardly depends on the rotation once the
// mixing coefficients follow it.  Orbital solutions at fixed coefficients and mixing steps at
// fixed orbitals then creep along that valley by a few per cent of the remaining distance per
// step.  ROTATE_PAIRS takes the step along it directly: for every such pair a < b of varied
// orbitals it fits a parabola through the level's energy (mixing coefficients re-optimised,
// HDIDIA_ENERGY) at the rotation angles -h, 0, h and applies the angle of its minimum when the
// energy there is lower.  sc and sb are the step's scale factors of the matrix.  Returns the
// largest angle applied (0 when none).
namespace krv {

double ROTATE_PAIRS(double sc, double sb);

// The same for the pairs of varied orbitals with unequal occupations that the B-spline solver
// keeps orthogonal by constraints (pair code 5): the constraints leave the pair's rotation free,
// the energy of an open shell depends on it.
double ROTATE_CONSTRAINT_PAIRS(double sc, double sb);

}  // namespace krv
