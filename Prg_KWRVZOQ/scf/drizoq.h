#pragma once
// The SCF stage of one level.
//
// DRIZOQ(etot_lev, ilev, nlev) runs the SCF stage of level ilev of a case with nlev levels and
// returns the level's total energy (hartree).  It sets io_units.iscr_scfin = iscr0 + 8 + ilev,
// takes the level's SCF input (from the deck on the level's first pass, from the level's
// SCF-input file on later passes, with neigv from neigv_ar), runs the SCF iterations unless an
// error is pending (nerr != 0) or iscf <= -2, releases its work arrays and the level's
// jj-to-LSJ matrix, and clears lfirst_lev(ilev).  The looping flag lloop is set only around the
// iterations, and only when eigenstate looping is on for one of the levels; a state failure
// raised there (StateFailure, already counted and marked in lfail(ilev) by the reporter) ends
// the iterations of this state only.
//
// It returns with its name "drizoq" still on the routine-name stack; the caller pops it.
namespace krv {

void DRIZOQ(double& etot_lev, int ilev, int nlev);

// The iteration step run inside the looping window; nullptr restores the built-in one.  Lets
// a test raise an error there as a real iteration would.
using ScfIterationFn = void (*)(int ilev);
void set_scf_iteration(ScfIterationFn fn);

}  // namespace krv
