#pragma once
// run_files: the job's file names and the open-state flags of the run's files (INI_AT1, INI_AT3,
// INI_AT4).  Unit numbers are in io_units (Prg_GenUtils/io_units.h); the case title and the page
// bookkeeping in listing_state (Prg_GenUtils/page_titles.h).
#include <string>

#include "Prg_GenUtils/farray.h"

namespace krv {

constexpr int kFileNameLength = 40;  // file names are 40 characters, blank-padded
constexpr int kBaseNameMax = 36;     // the job's base name, lower case

struct run_files_t {
    std::string base_name;  // the job's base name (<= 36 characters, lower case, no padding)
    // fn_job(1..6): deck ".f05", listing ".f06", results ".f07", energy-expression source ".f08",
    // input wavefunction ".f09", output wavefunction ".f10"; 40 characters each, blank-padded
    // (all blank when not built).
    FArray<std::string, 1> fn_job = blank_names();
    std::string fn_iba = std::string(kFileNameLength, ' ');  // energy-expression name pattern
    int ipos_iba = 0;        // position of the five places (tag, "_", level digit) in fn_iba
    std::string case_tag = "   ";  // title-card columns 2-4
    bool lopen_iba = false;    // the energy-expression file is open
    bool lopen_wfin = false;   // the input wavefunction file is open
    bool lopen_wfout = false;  // the output wavefunction file is open

    static FArray<std::string, 1> blank_names() {
        FArray<std::string, 1> a(6);
        a.fill(std::string(kFileNameLength, ' '));
        return a;
    }
};
inline run_files_t run_files;

}  // namespace krv
