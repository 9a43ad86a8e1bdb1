// Entry point: the main program KRVZOQ, whose status becomes the process exit status.
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"

int main() {
    // SIGINT and SIGTERM end the run with a last line on the listing and the results file.
    krv::fio::catch_interrupts();
    return krv::KRVZOQ();
}
