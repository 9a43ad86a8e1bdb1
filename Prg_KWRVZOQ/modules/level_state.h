#pragma once
// level_state: the level being computed (1 = initial or only state, 2 = final state; the level
// number itself is Mod_TracErr.ilev).
#include "Prg_GenUtils/farray.h"

namespace krv {

struct level_state_t {
    int jjtot = 0;      // 2J of the level (jjtoti or jjtotf of state_pair)
    int mjjtot = 0;     // 2M of the level
    int npart_lev = 0;  // particles of the level (nbeli or nbelf)
    FArray<double, 1> cw;  // mixing coefficients of the level's CSFs (nconf <= maxncf)
    bool lorb_sorted = false;  // the orbital ordering of this SCF stage is done; cleared before
                               // each SCF stage (also called ordering_done)
};
inline level_state_t level_state;

}  // namespace krv
