// One case of the run: its input blocks, its title record and its eigenstate passes.
#include "Prg_KWRVZOQ/run/case_loop.h"

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"

namespace krv {

void read_case_input() {
    // No case input block is read yet; the title-card reader skips the case's records.
    // What belongs here, in this order: IN1_KWRVZOQ(nbreit), which returns with
    // "in1_kwrvzoq" still pushed (pop it here); IN2_KWRVZOQ between a push and a pop of
    // "in2_kwrvzoq"; for a two-state case blanks at title positions 72 and 76; for both levels
    // lloop_lev off and lfirst_lev on, ipass = npass = 1.
}

void run_case_levels() {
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

} // namespace krv
