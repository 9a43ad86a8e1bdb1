// One case of the run: its input blocks, its title record and its eigenstate passes.
#include "Prg_KWRVZOQ/run/case_loop.h"

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/run/case_input_1.h"
#include "Prg_KWRVZOQ/run/case_input_2.h"

namespace krv {

void read_case_input() {
    IN1_KWRVZOQ(run_options.nbreit);
    DEBUG_SUBNAM(false, "in1_kwrvzoq");
    {
        NameGuard guard("in2_kwrvzoq");
        IN2_KWRVZOQ(Mod_CfgList.nconf_st(1), Mod_CfgList.nconf_st(2), Mod_CfgList.norcfg_st);
    }
    // The records after the second block, up to the next title card, are still skipped by the
    // title-card reader.  Still to come here: for a two-state case blanks at title positions 72
    // and 76; for both levels lloop_lev off and lfirst_lev on, ipass = npass = 1.
}

void run_case_levels() {
    // The LS orbital records of the case are released when its last eigenstate pass ends.
    KRVZOQ_ALOC("lsqnur", false);
    // No eigenstate pass is run yet.  What belongs here: the passes while ipass <= npass, then
    // the release of neigv_ar when it is allocated and the close of each level's SCF-input
    // scratch unit iscr0 + 8 + level.
}

void run_case() {
    read_case_input();
    // The case's title, 80 characters, as one record of the results file.
    fio::write_line(io_units.isum, listing_state.title);
    run_case_levels();
}

}  // namespace krv
