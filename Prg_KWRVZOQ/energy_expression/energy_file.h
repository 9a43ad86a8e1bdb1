#pragma once
// The energy-expression file of a level and the per-state file body.
//
// Energy-expression file on unit io_units.iba_fil (unformatted, or formatted when
// run_options.lunform is false), as far as it is built now:
//   header          norb, nconf, nbreit, 2J, 2M                     (formatted 6I10)
//   per orbital     its jjqnum record (n, l, kappa, 2j, set index as 32-bit integers, kind and
//                   spin bytes, two zero bytes) and its 8-character label (formatted 7I3,A8)
//                   its occupation in every CSF, 16-bit               (formatted 24I3 per line)
// The coefficient blocks of the angular part are not written yet.
//
// Per-state file body (KEEPAM), as far as it is built now: one record of four 32-bit integers
// norb, nconf, ncfg_front, ncfg_types.
namespace krv {

constexpr int kOccPerLine = 24;  // occupations per formatted line

// Writes the header and orbital part of the level's energy-expression file (the angular
// coefficients are not available yet), using and then closing the scratch units of the
// determinant phase.  Called by EIGSAM through set_energy_expression_builder.
void ENERAM_DET(int npart);

// Writes the per-state file body of the level on iunit (rewound first).
void KEEPAM(int iunit);

// Makes EIGSAM call ENERAM_DET.
void install_energy_expression_stage();

}  // namespace krv
