#pragma once
// Mod_ScfPot: per-orbital direct potentials and exchange terms of one SCF run (allocated by the
// SCF iteration, the magnetic arrays only with lmag_scf, the retardation arrays only with
// lret_scf).  Grid arrays are (npts, norb), series arrays (10, norb).
#include "Prg_GenUtils/farray.h"

namespace krv {

struct Mod_ScfPot_t {
    FArray<double, 2> vs;     // r times the direct potential of each orbital (PODKRV)
    FArray<double, 2> avs;    // its origin series (potential convention)
    FArray<double, 2> xps;    // total exchange term of the P equation (Coulomb + magnetic + ret.)
    FArray<double, 2> axps;   // its series (exchange convention, relative to r^|kappa|)
    FArray<double, 2> xqs;    // total exchange term of the Q equation
    FArray<double, 2> axqs;
    FArray<double, 2> xpsm, xqsm;    // magnetic Breit parts (lmag_scf)
    FArray<double, 2> axpsm, axqsm;
    FArray<double, 2> xpsr, xqsr;    // retardation parts (lret_scf)
    FArray<double, 2> axpsr, axqsr;
    FArray<char, 2> scf_stat;        // (6, norb) status columns of the iteration table
};
inline Mod_ScfPot_t Mod_ScfPot;

}  // namespace krv
