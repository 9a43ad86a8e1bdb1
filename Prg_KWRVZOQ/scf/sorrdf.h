#pragma once
// Canonical orbital order of a level.
#include "Prg_GenUtils/farray.h"

namespace krv {

// Puts the orbitals of the level in canonical order, once per SCF stage (level_state.lorb_sorted):
// grouped by kappa in the order -1, 1, -2, 2, ... and by increasing n inside a group, every
// per-orbital table moved along (the store's counts and energies, jjqnum, labels, SCF options,
// ido, zhyd, conv_orb, iorb_flag, ifrozen, lecrun, l_opt5, iasolv, the rows of norcon, rows and
// columns of lagcode).  Records the permutation in Mod_OrbSort.iorb_newpos, the kappa groups,
// and the configuration types icnb_typ / nb_cfgtyp.  Two orbitals with one label are refused
// (fatal "label"): the energy-expression file could not be renumbered.
void SORRDF(FArray<int, 1>& ido, FArray<double, 1>& zhyd);

}  // namespace krv
