#pragma once
// Mod_ScfState: the per-level SCF bookkeeping of the SCF driver (allocated by DRIZOQ before the
// SCF input is read, freed at the end of the stage), and the level's energy components ecomp.
#include "Prg_GenUtils/farray.h"

namespace krv {

struct Mod_ScfState_t {
    int nodl = 0;                // packed orbital pairs norb (norb - 1) / 2; set by DRIZOQ
    FArray<double, 1> epslag;    // (nodl) off-diagonal Lagrange multipliers; pair (a > b) at
                                 // (a - 1)(a - 2)/2 + b
    FArray<int, 2> lagcode;      // (norb, norb) pair method codes; default -2
    FArray<int, 1> iorb_flag;    // (norb) -1 full in every CSF, +1 otherwise
    FArray<double, 2> conv_orb;  // (3, norb): damping weight of the new iterate (default 0.5),
                                 // relative energy change, previous maximum change
    FArray<double, 2> dwmax_orb; // (3, norb): maximum change, old and new value at its point
    FArray<int, 1> cfread;       // (nconf) -1, or the matching CSF of the wavefunction file
    FArray<double, 1> cwread;    // mixing coefficients read from a wavefunction run (FILBRM)
    FArray<double, 1> ecomp = FArray<double, 1>(15);  // energy components of the level (hartree)
    FArray<int, 1> ido;          // (norb) kind of starting orbital of each orbital (SCF input)
    FArray<double, 1> zhyd;      // (norb) charge of its hydrogenic starting orbital (SCF input)
};
inline Mod_ScfState_t Mod_ScfState;

}  // namespace krv
