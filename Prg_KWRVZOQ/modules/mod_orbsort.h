#pragma once
// Mod_OrbSort: the canonical orbital order of the level's SCF stage (SORRDF) and the
// configuration types of its CSFs.
#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct Mod_OrbSort_t {
    // iorb_newpos(k): position after the ordering of the orbital that stood at position k before
    // it (the energy-expression file keeps the old numbering and is renumbered through this).
    FArray<int, 1> iorb_newpos = FArray<int, 1>(maxorb);
    int nkappa = 0;                                     // kappas of the level
    FArray<int, 1> kappa_list = FArray<int, 1>(maxorb);  // (1..nkappa) in canonical order
    FArray<int, 1> kappa_count = FArray<int, 1>(maxorb); // orbitals of each kappa
    // icnb_typ(c): configuration type of CSF c (CSFs with equal occupations of every orbital
    // share one), numbered in the order of their first CSF; allocated by SORRDF with nconf
    // entries, freed at the end of the SCF stage.
    FArray<int, 1> icnb_typ;
    int nb_cfgtyp = 0;  // number of configuration types
};
inline Mod_OrbSort_t Mod_OrbSort;

}  // namespace krv
