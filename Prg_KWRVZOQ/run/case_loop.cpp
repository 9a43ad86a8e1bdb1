// One case of the run: its input blocks, its title record and its eigenstate passes.
#include "Prg_KWRVZOQ/run/case_loop.h"

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"

namespace krv {

void read_case_input() {
    // No case input block is read yet; the title-card reader skips the case's records.
}

void run_case_levels() {
    // No eigenstate pass is run yet.
}

void run_case() {
    read_case_input();
    // The case's title, 80 characters, as one record of the results file.
    fio::write_line(io_units.isum, listing_state.title);
    run_case_levels();
}

}  // namespace krv
