#pragma once
// The first input block of a case, read right after the title card: the debug list, the run
// options (velocity of light, atomic number, energy option, energy-expression file, Breit
// options, in-SCF vacuum polarisation), the operator keyword with its parameters, the
// transition-energy options, the QED and grid options, the orbiting exotic particle and finally
// the nucleus records (NUCPOT_PAR).
namespace krv {

// Fills run_options, operator_sel, state_pair.nlev, scf_misc.lret_tab, the grid parameters,
// nucleus_param (nz, znuc, iparti, then the nucleus itself), exo_opts and solver_state.alpha;
// resets nerr and starts the allocation count of the case (track_alloc = 0), allocates the
// "lsqnur" group and sets title positions 77-80 (energy option, "." for a point nucleus).
// nbreit receives the Breit option (-1 "neg", 0 "ave", 1 "ful"); the case loop passes
// run_options.nbreit.  Returns with "in1_kwrvzoq" still on the routine-name stack; the caller
// pops it.
void IN1_KWRVZOQ(int& nbreit);

}  // namespace krv
