#pragma once
// The job's files: the driver file krvzoq.dat, the unit table, the base name and the names built
// from it, the title cards of the deck, the energy-expression file of a level and the
// wavefunction files.
//
//   INI_AT1  driver file -> units, base name, file names, CPU-time limit; opens the listing,
//            the results file and the deck (once, at start-up)
//   INI_AT2  reads the deck up to the next title card (before the first case and after each)
//   INI_AT3  opens the energy-expression file of a level (once per level and pass)
//   INI_AT4  opens the wavefunction files (acts once per file and run)
#include <array>
#include <string>

#include "Prg_KWRVZOQ/modules/run_files.h"

namespace krv {

constexpr int kUnitTableSize = 8;      // coupling switch, six units, page length
constexpr int kMaxBaseNameIba = 31;    // characters of the base name in energy-expression names
constexpr int kCardTitleColumns = 76;  // title-card columns 5-80

// The default unit table of the main program: coupling switch (negative: not read, |-2| used),
// deck, listing, results file, energy-expression file, input and output wavefunction files,
// page length of the listing.
constexpr std::array<int, kUnitTableSize> kDefaultUnitTable = {-2, 5, 6, 7, 8, 9, 9, 75};

// INI_AT1: icoupl (out), the unit table (in/out), its size and the driver file name.
void INI_AT1(int& icoupl, std::array<int, kUnitTableSize>& unit_table, int ntable,
             const std::string& driver_name);
// INI_AT2: reads cards up to the next title card; more = false for the end card ("**").
void INI_AT2(bool& more);
// INI_AT3: opens the energy-expression file of level ilev (1 or 2).
void INI_AT3(bool lcompute, bool lkeep, bool lunform, int ilev);
// INI_AT4: opens the input (nlec > 0) and output (nec > 0) wavefunction files once per run.
void INI_AT4(int nlec, int nec);

// The name of the energy-expression file of level ilev for the current case tag, without
// trailing blanks, e.g. base ne, tag e1a, level 2 -> "nee1a_2.f08"; "" when no name is built.
std::string energy_expression_name(int ilev);

}  // namespace krv
