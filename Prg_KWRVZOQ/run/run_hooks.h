#pragma once
// Switches for harnesses that drive the main program inside their own process (the fuzz targets
// and the tests).  A normal run leaves both off.
namespace krv {

struct RunHooks {
    // End the run normally right after the first case's second input block (particles,
    // configuration lists, angular momenta): nothing after the input is computed.
    bool stop_after_case_input = false;
    // End the run normally right after the SCF input of the first level that reaches the SCF
    // stage (eigenstate selection, SCF records or their read-back): no SCF iteration is run.
    bool stop_after_scf_input = false;
    // Let an error that no reporter handled (an exception other than the fatal-stop one) leave
    // KRVZOQ instead of ending the run with the internal-error report, so that the harness sees
    // it as a fault.
    bool internal_errors_escape = false;
    // Called right after the start-of-run reset (tests arm the file layer's failure hooks here).
    void (*after_reset)() = nullptr;
    // Called when a level's state file is complete (the mixing coefficients appended), with the
    // level and the file's unit (tests read the file back here).
    void (*state_file_done)(int ilev, int unit) = nullptr;
};
inline RunHooks run_hooks;

}  // namespace krv
