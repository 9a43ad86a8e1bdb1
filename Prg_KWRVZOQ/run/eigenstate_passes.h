#pragma once
// The eigenstate passes of a case and, inside each pass, the level loop over its one or two
// states.
//
// Per level: the energy-expression file and the per-state file (unit iscr0 + ilev - 1) are
// opened; the orbitals that some configuration of the state occupies are compacted into the
// level's LS tables; the LS configurations are put in canonical order and expanded into the
// jj list, which is printed with the mode box; outside the extended-average-level mode the
// determinants, the J^2 eigenstates, the energy expression, the per-state body and the LSJ
// labels are built and the energy-expression file is read back (and checked when it comes from
// an earlier run); then the SCF stage runs, the level's energy is stored, the mixing record is
// appended to the per-state file and the level's data are freed.  After the levels the
// matrix-element phase runs (any operator but "ener") and the per-state files are deleted.
//
// A case that does not ask for the SCF (ldoscf false) builds and keeps the energy expression of
// every level and then ends the run normally.
#include <string>

namespace krv {

// CPU-time marks of the case: its start (before its first input block) and the phase start
// of the level steps, in seconds of the CPUSECON stopwatch.
struct case_times_t {
    double t_case = 0.0;
    double t_phase = 0.0;
};
inline case_times_t case_times;

// The passes of the case, while ipass <= npass (the SCF input of the first pass may raise
// npass).
void run_eigenstate_passes();

// One pass: every level of the case, then the matrix-element phase and the per-state files.
void run_eigenstate_pass();

// The steps of one level.  Returns false when the case does not ask for the SCF: the level then
// ends after its energy expression.
bool run_level(int ilev);

// Compaction of state istate: allocates norcfr (maxorb x maxncf) and lsqnuw (maxorb) and fills
// them, with laborb_lev, from the input orbitals that some configuration of the state occupies,
// in input order.  Returns their number.
int compact_level_orbitals(int istate);

// The results-file line of a looping "ener" pass for a level of energy etot_lev (hartree) and
// transition energy e_trans.  For a failed state (failed_state 1 or 2) the line keeps all its
// fields and widths, but its weight and the energies read "failed", right-aligned.
std::string looping_energy_line(double etot_lev, double e_trans, int failed_state = 0);

// End of a case: the pass table and the levels' SCF-input files are released.
void end_case_cleanup();

}  // namespace krv
