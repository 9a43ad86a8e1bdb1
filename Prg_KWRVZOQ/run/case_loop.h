#pragma once
// One case of the run, from the record after its title card to the end of its last eigenstate
// pass.  The main program reads the next title card afterwards.
namespace krv {

// Reads the case's input blocks.  For now a case has no input of its own: the records up to the
// next title card are left to the title-card reader, which skips them.  The options, operator
// keyword and nucleus block, then the particles, configuration lists and angular momenta block
// are read here.
void read_case_input();

// Runs the case's eigenstate passes and its level loop, then frees what the case kept.
void run_case_levels();

// The whole case: input blocks, the title record on the results file, the passes.
void run_case();

}  // namespace krv
