#pragma once
// Fixed capacities and sizes shared by the data modules.  Every fixed-size table of the program is
// dimensioned from these names; a list that would grow past one of them is reported with the
// limit's name and the module that defines it.
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"

namespace krv {

constexpr int maxorb = 130;        // orbitals of one case / level (LS and jj tables)
constexpr int maxncf = 8000;       // configurations (LS input) / configuration state functions
constexpr int npts_default = 2001; // radial grid size of the whole run
constexpr int nser = 10;           // terms of every origin series (fixed for the whole program)
constexpr int maxstep = 20;        // SCF steps of one level
constexpr int maxmj = 5000;        // m-slot work lists of the determinant builder
constexpr int max_coul = 10000;    // Coulomb / one-electron work-list capacity
constexpr int max_breit = 120000;  // magnetic Breit work-list capacity
constexpr int max_ret = 200000;    // retardation work-list capacity
constexpr int maxrk_free = 1000;   // continuum-orbital angular coefficient list
constexpr int mxover = 10;         // Lagrange constraints of the B-spline orbital solver
constexpr int maxcom = 3000;       // two-photon integral list
constexpr int jmde_cells = 1040000;  // 32-bit cells of the determinant table jmde
constexpr int n_energy_rows = 27;  // rows of the total-energy table

// Logical arrays of the configuration lists keep the Fortran bit patterns: -1 true, 0 false.
constexpr int8_t kLogTrue8 = -1;
constexpr int32_t kLogTrue32 = -1;
constexpr int8_t kLogFalse8 = 0;
constexpr int32_t kLogFalse32 = 0;

// Labels are std::string of their stated width, blank-padded (8 for orbital labels, 18 for level
// labels, ...).  A table of n such labels, all blank:
inline FArray<std::string, 1> label_table(long n, std::size_t width) {
    FArray<std::string, 1> t(n);
    t.fill(std::string(width, ' '));
    return t;
}
constexpr std::size_t kOrbLabelWidth = 8;
constexpr std::size_t kLevLabelWidth = 18;

// Orbital-set index of an orbital of the exotic particle.
constexpr int kDifExotic = -99;

}  // namespace krv
