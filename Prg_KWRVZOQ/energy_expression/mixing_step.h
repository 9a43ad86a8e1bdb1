#pragma once
// The configuration-mixing step of the SCF and the post-SCF full-Breit diagonalisation.
//
// HDIKRV(thr_cw, fac_cw, ncw_read, istep, nstep, ilev) sets the mixing coefficients cw for the
// coming SCF step of level ilev.  With icmul = 0 (and not the extended average level) it builds
// and diagonalises the matrix (HDIDIA, the scale factors of step min(istep+1, nstep)), follows
// the selected eigenvector with a consistent sign and damping (weight cmix of step istep after
// the first call), and on the first call with icmul >= 3 replaces coefficients at or below
// thr_cw (icmul becomes 0).  Otherwise the coefficients stay.  Then it scales the lists by the
// new coefficients, sets the generalised occupations, rebuilds the average-level tables
// (AVEKRV), prints the listings and fills the level summary lev_store(ilev).  istep is the
// number of SCF steps completed (0 at the first call, nstep at the last).
//   - Excluded CSFs get cw = 0 in every path.
//   - The sign: at istep 0 the largest component is made positive; later the eigenvector is
//     turned to a positive overlap with the previous coefficients (the sign of the previous
//     dominant coefficient when the overlap is exactly 0).
//   - Zero components are skipped when the coefficient changes are measured; an LSJ replacement
//     group whose smallest coefficient is 0 is left as it is (a listing line says so).
//   - The overflow of the summary's configuration string is reported but leaves the error
//     count (and the level's failure mark) as it was.
//
// HDIPCI() diagonalises the matrix once more after the SCF with the full Breit interaction and
// unscaled Coulomb terms, lists the result and installs the followed eigenvector as cw (the first
// CSF keeps its sign), or only reports it when the run keeps the SCF coefficients
// (run_options.lkeep_scfw); the lists, occupations and average-level tables then follow the
// coefficients kept.  Nothing happens in the extended-average-level mode.
namespace krv {

void HDIKRV(double thr_cw, double fac_cw, int ncw_read, int istep, int nstep, int ilev);
void HDIPCI();

}  // namespace krv
