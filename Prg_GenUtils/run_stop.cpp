// Orderly end of the run.
#include "Prg_GenUtils/run_stop.h"

#include "Prg_GenUtils/fortran_io.h"

namespace krv {

void stop_run(int status) {
    // Everything written so far must reach its file before the stack unwinds to main.
    fio::close_all();
    throw RunStop{status};
}

} // namespace krv
