#pragma once
// CPU stopwatches of the run and the CPU-time limit.
//
// A sample is the process's user plus system processor time in seconds, taken in single
// precision and widened to double before any subtraction.
namespace krv {

// Phase stopwatch of the run: the first call sets the reference and gives t = 0, later calls
// give the CPU seconds since then.  Never reset during a run.
void CPUSECON(double& t);
// Second stopwatch: start true sets the reference and returns 0; start false returns the CPU
// seconds since the reference and, when reset is true, moves the reference to now.
double CPUELAPS(bool start, bool reset);
// mode < 0: reads the limit (one number from the deck, a list end meaning no limit) and arms it
// on the CPUSECON stopwatch; returns false.  mode >= 0: true when an armed limit is exceeded.
bool ICTIME(int mode);

// One CPU-time sample (seconds), from the active clock.
float cpu_sample();

// Clock hooks for tests.  set_cpu_clock replaces the clock (nullptr restores the process
// clock).  The manual clock starts at 0 and moves only by advance_cpu_clock.
using CpuClockFn = float (*)();
void set_cpu_clock(CpuClockFn fn);
void use_manual_cpu_clock();
void advance_cpu_clock(double seconds);
// Back to the start-of-run state: first-call flag set, references and limit cleared (the clock
// choice is kept).
void reset_timers();

}  // namespace krv
