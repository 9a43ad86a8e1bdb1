#pragma once
// One case of the run, from the record after its title card to the end of its last eigenstate
// pass.  The main program reads the next title card afterwards.
namespace krv {

// Reads the case's first two input blocks (options, operator keyword and nucleus; particles,
// configuration lists and angular momenta) and starts the case's eigenstate-loop record.  The
// SCF input of each level is read later, on the level's first pass.
void read_case_input();

// Runs the case's eigenstate passes and its level loop, then frees what the case kept.
void run_case_levels();

// The whole case: input blocks, the title record on the results file, the passes.
void run_case();

}  // namespace krv
