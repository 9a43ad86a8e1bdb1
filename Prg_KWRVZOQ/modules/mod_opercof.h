#pragma once
// Mod_OperCof: one-body coefficients between the orbitals of two states (or one state) and the
// per-multipole results of the matrix-element phase.
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"

namespace krv {

struct cofnd1p_rec {
    double coef = 0.0;    // accumulated coefficient cofdet_tran2(i, j, kk)
    int16_t k = 0;        // 2 (kk - 1) + ((l_i + l_f) mod 2)
    int16_t orb_i = 0;    // initial-state orbital (1..N1)
    int16_t orb_f = 0;    // final-state orbital N1 + j (combined numbering of the store)
};

struct Mod_OperCof_t {
    FArray<double, 3> cofdet_tran;   // (N1, N2, nk) contributions of the current determinant pair
    FArray<double, 3> cofdet_tran2;  // (N1, N2, nk) summed over determinant pairs
    FArray<double, 2> overla;        // (N1, N2) overlaps of relaxed orbitals
    FArray<cofnd1p_rec, 1> cofnd1p;  // reduced one-body coefficients
    int nb_cofnd1p = 0;
    FArray<double, 1> ratemp;        // rate per multipole (s^-1), Lmin..Lmax ("ratemp")
    FArray<std::string, 1> mplabel;  // 2-character multipole labels "E1", "M2", ... ("mplabel")
};
inline Mod_OperCof_t Mod_OperCof;

}  // namespace krv
