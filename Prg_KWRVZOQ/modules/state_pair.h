#pragma once
// state_pair: the one or two states of a case (IN1_KWRVZOQ, IN2_KWRVZOQ, the level loop), and
// lev_max: sizes of the two levels for the matrix-element phase.
#include <array>
#include <string>

#include "Prg_GenUtils/farray.h"

namespace krv {

struct state_pair_t {
    int nlev = 1;       // levels of the case (1 or 2), from the operator keyword
    int nbeli = 0;      // particles of state 1
    int nbelf = 0;      // particles of state 2
    int jjtoti = 0, mjtoti = 0;  // 2J, 2M of state 1
    int jjtotf = 0, mjtotf = 0;  // 2J, 2M of state 2
    FArray<int, 1> ipar_state = FArray<int, 1>(2);  // (1..2): 1 when the state's parity is even
    double etot_i = 0.0;  // total energy of level 1 (hartree)
    double etot_f = 0.0;  // total energy of level 2 (hartree)
    // lev_max: CSFs and orbitals of level 1 and 2 (also called ncsf_state, norb_state), the
    // largest np of any orbital of the pass, the largest l among level 1's orbitals (lmax_init).
    FArray<int, 1> ncsf_lev = FArray<int, 1>(2);
    FArray<int, 1> norb_lev = FArray<int, 1>(2);
    int np_max = 0;
    int lmax_init = 0;
};
inline state_pair_t state_pair;

}  // namespace krv
