#pragma once
namespace krv {

// The main program: runs the whole job named by krvzoq.dat in the working directory and returns
// the exit status (0 after the end card or the CPU-time limit, non-zero after a fatal stop).
// Every unit is flushed and closed when it returns.
int KRVZOQ();

// Returns the process-wide run state (trace stack, deck position, units, file names, listing
// state, grid parameters, open files) to its start-up values.  KRVZOQ calls it first, so a
// process may run several jobs one after another (the tests do).
void reset_run_state();

}  // namespace krv
