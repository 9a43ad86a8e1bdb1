#pragma once
// How a run ends.  A fatal report, the end card and the CPU limit all end the run by throwing
// RunStop, which the main program (or a test harness) catches; main then flushes and closes every
// unit and exits with the status.  StateFailure abandons one eigenstate in looping mode and is
// caught at the end of the SCF iterations of that state.
#include <stdexcept>

namespace krv {

constexpr int kExitNormal = 0;      // end card, CPU limit, intended stop after the energy expression
constexpr int kExitFatal = 1;       // any fatal report, end of file, counted-error stop
constexpr int kExitLoopFailed = 3;  // the run ended normally but some looping state failed

struct RunStop {
    int status;
};

struct StateFailure {};

// Ends the run: flushes and closes all units, then throws RunStop{status}.
[[noreturn]] void stop_run(int status);

}  // namespace krv
