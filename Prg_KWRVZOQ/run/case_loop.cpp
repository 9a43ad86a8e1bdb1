// One case of the run: its input blocks, its title record and its eigenstate passes.
#include "Prg_KWRVZOQ/run/case_loop.h"

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/run/case_input_1.h"
#include "Prg_KWRVZOQ/run/case_input_2.h"
#include "Prg_KWRVZOQ/run/eigenstate_passes.h"
#include "Prg_KWRVZOQ/run/run_hooks.h"

namespace krv {

void read_case_input() {
    IN1_KWRVZOQ(run_options.nbreit);
    DEBUG_SUBNAM(false, "in1_kwrvzoq");
    {
        NameGuard guard("in2_kwrvzoq");
        IN2_KWRVZOQ(Mod_CfgList.nconf_st(1), Mod_CfgList.nconf_st(2), Mod_CfgList.norcfg_st);
    }
    // A harness that looks only at the input blocks ends the run here.
    if (run_hooks.stop_after_case_input) stop_run(kExitNormal);
    // A two-state case writes "1st" / "2nd" into title positions 73-75 per level, between
    // blanks at 72 and 76.
    if (state_pair.nlev > 1) {
        listing_state.title.resize(kTitleLength, ' ');
        listing_state.title[71] = ' ';
        listing_state.title[75] = ' ';
    }
    for (int i = 1; i <= 2; ++i) {
        eig_loop.lloop_lev(i) = 0;
        eig_loop.lfirst_lev(i) = 1;
    }
    eig_loop.ipass = 1;
    eig_loop.npass = 1;
}

void run_case_levels() {
    // The LS orbital records of the case are released when its last eigenstate pass ends.
    run_eigenstate_passes();
    end_case_cleanup();
}

void run_case() {
    CPUSECON(case_times.t_case);
    read_case_input();
    // The case's title, 80 characters, as one record of the results file.
    fio::write_line(io_units.isum, listing_state.title);
    run_case_levels();
}

}  // namespace krv
