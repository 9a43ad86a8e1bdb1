// Entry point: the main program KRVZOQ, whose status becomes the process exit status.
#include "Prg_KWRVZOQ/run/krvzoq_main.h"

int main() { return krv::KRVZOQ(); }
