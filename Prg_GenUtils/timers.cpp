// CPU stopwatches and the CPU-time limit of the run.
#include "Prg_GenUtils/timers.h"

#include <sys/resource.h>

#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

namespace {

float process_cpu_time() {
    rusage ru{};
    // A failed query counts as zero seconds instead of stopping the run.
    if (::getrusage(RUSAGE_SELF, &ru) != 0) return 0.0f;
    const double user = static_cast<double>(ru.ru_utime.tv_sec) + 1e-6 * static_cast<double>(ru.ru_utime.tv_usec);
    const double sys = static_cast<double>(ru.ru_stime.tv_sec) + 1e-6 * static_cast<double>(ru.ru_stime.tv_usec);
    return static_cast<float>(user + sys);
}

// Kept in double so that many small advances add up without single-precision loss; only the sample
// is narrowed.
double g_manual_seconds = 0.0;
float manual_cpu_time() { return static_cast<float>(g_manual_seconds); }

CpuClockFn g_clock = &process_cpu_time;

// All stopwatch state sits in one struct, so reset_timers restores it with a single assignment.
// The chosen clock is held outside and survives.
struct Stopwatches {
    bool secon_first = true;   // CPUSECON not called yet
    double secon_ref = 0.0;
    double elaps_ref = 0.0;
    double cpu_limit = 0.0;    // deadline on the CPUSECON stopwatch; <= 0: no limit
};
Stopwatches g_watch;

}  // namespace

float cpu_sample() { return g_clock(); }

void set_cpu_clock(CpuClockFn fn) { g_clock = fn ? fn : &process_cpu_time; }

void use_manual_cpu_clock() {
    g_manual_seconds = 0.0;
    g_clock = &manual_cpu_time;
}

void advance_cpu_clock(double seconds) { g_manual_seconds += seconds; }

void reset_timers() { g_watch = {}; }

void CPUSECON(double& t) {
    const double s = static_cast<double>(cpu_sample());
    if (g_watch.secon_first) {
        g_watch.secon_ref = s;
        g_watch.secon_first = false;
        t = 0.0;
    } else {
        t = s - g_watch.secon_ref;
    }
}

double CPUELAPS(bool start, bool reset) {
    // One sample serves both the result and the new reference, so no time is lost between laps.
    // With the reference at 10 and now at 12.5, a resetting call returns 2.5 and the next lap
    // starts at 12.5.
    const double s = static_cast<double>(cpu_sample());
    if (start) {
        g_watch.elaps_ref = s;
        return 0.0;
    }
    const double elapsed = s - g_watch.elaps_ref;
    if (reset) g_watch.elaps_ref = s;
    return elapsed;
}

bool ICTIME(int mode) {
    NameGuard guard("ictime");
    double t = 0.0;
    if (mode < 0) {
        // Disarmed before reading, so a list end leaves no limit.
        g_watch.cpu_limit = -1.0;
        double value = 0.0;
        int nrep = 0;
        int at_end = 0;
        REC_NR(value, nrep, 0, at_end);
        if (at_end == 0) g_watch.cpu_limit = value;
        CPUSECON(t);
        // The limit counts from this moment: 100 read at t = 5 gives a deadline of 105. A zero or
        // negative number is not shifted and so stays "no limit".
        if (g_watch.cpu_limit > 0.0) g_watch.cpu_limit += t;
        return false;
    }
    if (g_watch.cpu_limit <= 0.0) return false;
    CPUSECON(t);
    return t > g_watch.cpu_limit;
}

}  // namespace krv
