#pragma once
// The LS configuration list of a level in canonical order, its expansion into jj configurations
// and the print-out of the jj list.
//
// Input (level loop): norcfr(orbital, configuration) with leading dimension ld, the LS records
// Mod_CfgList.lsqnuw and labels laborb_lev of the norb orbitals, ncfg configurations.
#include <cstdint>
#include <string>
#include <vector>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"

namespace krv {

// Flag character of a Brillouin single excitation in the jj list and its legend.
constexpr char kBrillouinFlag = '$';

// Orbitals grouped by particle kind, then l; configurations grouped by type (same l and
// occupation sequence); ls_conf / ls_cfgind (group "ls_cfg") filled; ncfg_ls = ncfg.
void CAN_CFGLS(FArray<int16_t, 2>& norcfr, int ld, int& norb, int& ncfg);

// Expands the canonical LS list into jj orbitals (Mod_deforbit) and jj configurations
// (jj_conf, jj_cfgind, jj_cfgful, norcon, avoid_cfg; nconf).  On return norb is the number of
// jj orbitals.  Frees the group "ls_cfg".
void SWLSTOJJ(FArray<int16_t, 2>& norcfr, int ld, int& norb, int& ncfg);

// Distributions of the particles of one LS configuration (occ over the norb_ls LS orbitals of
// lsqnuw) over the jj subshells, in dist(position, distribution), those passing the 2J test
// (jj2tot < 0: no test) kept in order.  On the first call (first true) the jj orbital table is
// built, norb_dhf counting the jj orbitals of occupied LS orbitals; first is cleared.
void SWCFLSJJ(const int16_t* occ, int norb_ls, int jj2tot, FArray<int16_t, 2>& dist, int ld,
              int& norb_jj, int& ncfg_jj, int& norb_dhf, bool& first);

// Labels of a jj orbital and of an LS orbital record.
void SETJJ_LABORB(std::string& label, const jjqnum_rec& rec);
void SETLS_LABORB(std::string& label, const lsqn_rec& rec);

// The jj configuration list of the level on the listing.
void P1MHDF();
// Configuration text of the listing: the orbitals with an entry >= 0 in occ (one per orbital)
// with their occupations, 60 characters a line, the first line after head, further lines after
// 21 blanks.
void LIST_CF_TEXT(const std::string& head, const std::vector<int>& occ);

}  // namespace krv
