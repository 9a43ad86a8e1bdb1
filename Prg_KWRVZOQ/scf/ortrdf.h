#pragma once
// Schmidt orthogonalisation of stored orbitals against the other orbitals of their symmetry
// (same kappa, same orbital set, principal numbers of the same sign).
namespace krv {

// i >= 1: orbital i against every other orbital of its symmetry; i < 1: every orbital in index
// order against those of its symmetry with a smaller |n|.  Candidates are projected out in
// increasing |n| (modified Schmidt: each projection sees the orbital as the earlier ones left
// it); with renorm the result is normalised again.  An orbital without candidates is left as it
// is.  Results go back to the store; p, q, hp, hq and work are scratch.
void ORTRDF(int i, bool renorm);

}  // namespace krv
