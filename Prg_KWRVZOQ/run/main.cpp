// Entry point: the main program KRVZOQ (run start-up, case loop and stop).
#include "Prg_KWRVZOQ/run/krvzoq_main.h"

int main() { return krv::KRVZOQ(); }
