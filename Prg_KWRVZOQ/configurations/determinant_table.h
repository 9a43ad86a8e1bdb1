#pragma once
// The Slater determinants of one jj configuration with the level's total projection 2M.
//
// TABSAM(jmde, nsize_mjv, ndetmax, H, indorb, noc, nposc, nopen, maxmj): the configuration is
// given by its open subshells: orbital indorb(k), occupation noc(k) and the expected number of
// distributions nposc(k) = C(2j+1, q), k = 1..nopen.  The determinants whose 2M equals
// level_state.mjjtot are written to rows 1..ndet of jmde (ndetmax rows, H columns) as
// spin-orbital codes, columns 1..nelc (nelc = sum of noc).
//
// Order: the distributions of a subshell are the q-subsets of its m-slots (slot s holds
// 2m = 2j - 2(s-1)) in colexicographic order; the products of distributions are visited as an
// odometer with subshell 1 fastest and kept when their 2M matches.  Within a subshell the
// spin-orbitals stand in descending 2m.
//
// Mod_ConfigParam.ndet receives the count (0 is no error here), the error count nerr is reset.
// eigjj_mjv (nsize_mjv entries) receives the 2M of every distribution; it must hold the total
// number of distributions.  The slot lists eigjj_mjp / eigjj_mjoc1 / eigjj_mjoc2 (group
// "eigjj_mjx", maxmj entries) must be allocated.
#include "Prg_GenUtils/farray.h"

namespace krv {

void TABSAM(FArray<int32_t, 2>& jmde, int nsize_mjv, int ndetmax, int H,
            const FArray<int, 1>& indorb, const FArray<int, 1>& noc, const FArray<int, 1>& nposc,
            int nopen, int maxmj);

}  // namespace krv
