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
    // Kernel storage of the retardation builder, allocated once per SCF run: four slots (two
    // cross densities times two multipoles) of the Z, T and Y functions, 12 grid arrays of npts
    // points and their 12 series.
    FArray<FArray<double, 1>, 1> ret_work;
    FArray<FArray<double, 1>, 1> ret_wser;
    // Accounting of the exchange builders over one SCF run (zeroed by SCFKRV on entry) and the
    // builder calls since the last reset of the last-step rules.
    int ncall_coul = 0, ncall_mag = 0, ncall_ret = 0;
    double tcpu_coul = 0.0, tcpu_mag = 0.0, tcpu_ret = 0.0;
    int ncyc_mag = 0, ncyc_ret = 0;
};
inline Mod_ScfPot_t Mod_ScfPot;

}  // namespace krv
