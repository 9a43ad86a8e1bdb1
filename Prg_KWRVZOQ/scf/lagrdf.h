#pragma once
// Off-diagonal Lagrange multipliers from the energy expression.
namespace krv {

// Forms the multipliers of the coded orbital pairs (lagcode not 0 or 5) into epslag from the
// radial integrals of the average-level coefficients and of the extra entries of the energy
// expression (R^k, one-electron and, with the magnetic interaction in the SCF, the nbmag
// magnetic entries): the pairs (a0, b) for a0 >= 1, every pair a < b otherwise.  Code -1 divides
// by q_b - q_a, code 1 by q_a + q_b, codes >= 2 by q_b; a zero denominator stores 0.
void LAGRDF(int a0, int nbmag);

}  // namespace krv
