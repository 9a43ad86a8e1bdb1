#pragma once
// Direct potentials of the SCF potential store Mod_ScfPot.
namespace krv {

// Builds the orbital-specific part of the direct potential of every orbital i = 1..norb into
// vs(:, i) (r times the potential) and avs(:, i) (its series, r V = sum a(m) r^(m-1)), from the
// Y^k of every orbital's own density and the average F^k coefficients of afgk:
//     vs(r, i) = sum_j (f0_ij/q_i - q_j) Y0_jj + sum_j sum_{k>0} (fk_ij/q_i) Yk_jj,
// and leaves the part common to every orbital, sum_j q_j Y0_jj, in v / ser_v.  Callers that
// solve with vs add v into every column.  An orbital with no occupation (q <= 1e-40) gets no
// part of its own: its potential is the common part.  vs and avs must be allocated (npts x norb,
// 10 x norb).  Clears regul_mag; sp, sq and work are scratch.
void PODKRV(int norb);

}  // namespace krv
