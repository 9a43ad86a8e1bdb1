#pragma once
// The SCF iteration of a level.
namespace krv {

// Makes the orbitals of the level self-consistent over the SCF steps, then runs the final
// configuration-mixing step and writes the orbitals as run nec of the wavefunction file (nec >
// 0; closed with a total energy 0 when an error is pending).  thr_cw, fac_cw and ncw_read are
// handed to every mixing step.  code returns 0, or the non-fatal condition the iteration ended
// with (1 energy converged but not the radial function, 3 too many iterations, 4 too many
// iterations for one orbital).  With iscf < 0 only the orthogonalisation, the final mixing
// step (istep 0, nstep 1) and the file write run.
void SCFKRV(double thr_cw, double fac_cw, int ncw_read, int& code, int ilev);

}  // namespace krv
