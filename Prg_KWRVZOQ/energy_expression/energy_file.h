#pragma once
// The energy expression of a level: its builder and the two files it leaves.
//
// Energy-expression file on unit io_units.iba_fil (unformatted when run_options.lunform, else
// formatted; both hold the same records in the same order):
//   1  header          norb, nconf, Breit option, 2J, 2M                          (6I10 | 5 int32)
//   2  per orbital     n, l, kappa, 2j, set index, kind, spin and the label     (7I3,A8 | 32 bytes:
//                      five int32, two int8, two zero bytes, 8 characters)
//   3  right after it  its occupation in every CSF                         (24I3 lines | int16s)
//   4  totals          nF, nG, nR, nO (one-electron), nM (magnetic), nT (retardation)
//   5  Coulomb block   F, G, R and one-electron entries, then the closing record
//   6  magnetic block  (two lines per formatted entry), closing record
//   7  retardation     closing record
// A formatted entry is (A4,1P,D19.10,3I5,32A1): tag " f  ", " g  ", " r  ", " oei", "  rm" or
// " rmt", coefficient, CSF i, CSF j, k (-99 one-electron), the four orbital labels; a magnetic
// entry adds 4 blanks and its second coefficient in 1PD19.10.  Unformatted entries are the
// cof_lab_rec / cofbreit_lab_rec records (32 / 40 bytes) byte for byte.  A block closes with
// "end " or a 40-byte record "e" followed by 39 zero bytes.  Entries with equal integrals stand
// together; R, magnetic and retardation entries are grouped by the orbital pair (o1, o2) of
// their key, pairs in increasing o2 and then o1.
//
// The Breit option of the header is the case's, except for a level of one orbital holding one
// particle in CSF 1, whose file says 0 (there is no two-particle term); the case option is kept.
//
// State file of a level (KEEPAM, unformatted, rewound first):
//   1  norb, nconf, orbitals and configurations of the DHF part                  (4 int32)
//   2  per orbital: its 32-byte orbital record and label; 3 right after it: occupations (int16)
//   4  per CSF: idetcf(1..3, c)                                                   (3 int32)
//   5  ndet_tot: the largest idetcf(1, c) + idetcf(2, c) over CSFs with determinants
//   6  per determinant: first and last index into defdet; 7 right after it: those codes
//   8  per CSF: its determinant coefficients (an empty record without determinants)
// The main program appends the mixing coefficients after the SCF stage.
#include <string>

namespace krv {

constexpr int kOccPerLine = 24;  // occupations per formatted line

// Builds the angular part of the level's energy expression (npart particles) and writes the
// energy-expression file.  Called by EIGSAM through set_energy_expression_builder, with the
// CSF-pair scratch units iscr_coul, iscr_mag and iscr_ret open; closes them.
void ENERAM_DET(int npart);

// The same energy expression and file, organised by CSF pairs classified by excitation level
// (pairs of equal occupations computed once per class of equivalent pairs).  Not called by the
// level loop: a caller selects it through set_energy_expression_builder.
void ENERAM(int npart);

// Writes the state file records 1-8 of the level on iunit.
void KEEPAM(int iunit);

// Makes EIGSAM call ENERAM_DET.
void install_energy_expression_stage();

// Writes the energy-expression file without the clean-up of ENERAM_STO.
void write_energy_file();

// Writes the state file records without the clean-up of KEEPAM.
void write_state_file(int iunit);

// Closes and deletes the level's energy-expression file, named name when the unit has already
// been closed (a file this run began must not survive the run's failure: a later run would read
// it as complete).
void remove_energy_file(const std::string& name);

}  // namespace krv
