#pragma once
// Mod_deforbit: the jj orbital table of the level (SWLSTOJJ builds it from the LS records).
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

// jj orbital record, 24 bytes in the order of the energy-expression file: five 32-bit integers,
// then the kind and spin bytes (two padding bytes follow, as the file's record length says).
struct jjqnum_rec {
    int32_t n = 0;      // principal quantum number (0 for a named orbital)
    int32_t l = 0;      // orbital angular momentum
    int32_t kappa = 0;  // relativistic quantum number: -(l+1) for j = l+1/2, +l for j = l-1/2
    int32_t jj2 = 0;    // 2j = 2|kappa| - 1 (2l for a spin-0 particle)
    int32_t dif = 0;    // orbital-set index: 0, 1..9, or kDifExotic (-99) for the exotic particle
    int8_t kind = 0;    // particle kind: 0 electron, otherwise iparti of the exotic particle
    int8_t spin = 1;    // twice the particle's spin: 1 Dirac equation, 0 Klein-Gordon
};
static_assert(sizeof(jjqnum_rec) == 24, "jjqnum_rec is a 24-byte file record");

struct Mod_deforbit_t {
    int norb = 0;  // jj orbitals of the level (<= maxorb)
    // jjqnum(1..maxorb), entries 1..norb in use; SWLSTOJJ.
    FArray<jjqnum_rec, 1> jjqnum = FArray<jjqnum_rec, 1>(maxorb);
    // laborb_jj(1..maxorb): 8-character jj labels (blank-padded std::string of length 8), made
    // from the records by SWLSTOJJ; the wavefunction files identify orbitals by them.
    FArray<std::string, 1> laborb_jj = label_table(maxorb, kOrbLabelWidth);
};
inline Mod_deforbit_t Mod_deforbit;

}  // namespace krv
