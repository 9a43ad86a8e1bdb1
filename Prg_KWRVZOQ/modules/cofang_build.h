#pragma once
// Bookkeeping of the energy-expression builder while it runs (ENERAM_DET and its contraction,
// ENERAM_STO, the alternative driver ENERAM).  The work lists themselves and their counts are
// members of Mod_CofAng and cofang_counts.
#include <cstdint>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"

namespace krv {

// Header record of one determinant pair on iscr_det (24 bytes).
struct detpair_head {
    int32_t d1 = 0, d2 = 0;  // bra and ket determinant
    int32_t ncoul = 0, noei = 0, nmag = 0, nret = 0;
};
static_assert(sizeof(detpair_head) == 24, "detpair_head is a 24-byte record");

// One CSF pair of the alternative driver (cfgpair_cls).
struct cfgpair_rec {
    int8_t level = 0;  // excitation level 0, 1, 2
    int16_t i = 0;     // lower CSF
    int16_t j = 0;     // higher (or equal) CSF
    int16_t a1 = 0, a2 = 0;  // orbitals with the larger occupation in CSF i
    int16_t c1 = 0, c2 = 0;  // orbitals with the larger occupation in CSF j
    int32_t type = 0;   // excitation type (levels 1, 2)
    int32_t group = 0;  // class group (level 0)
};

struct cofang_build_t {
    // Units of the determinant-pair files (iscr0 + 2 .. + 4).
    int iscr_dcoul = 0, iscr_dmag = 0, iscr_dret = 0;
    int iorb_first = 1;                // first orbital whose closed subshells are written out
    int idet_min1 = 0, idet_min2 = 0;  // smallest bra / ket determinant of the configuration pair
    int ndetpair = 0;                  // determinant pairs written for the configuration pair
    int maxdet_fgr = 0, maxdet_oei = 0, maxdet_mag = 0, maxdet_ret = 0;
    int nsum_coul = 0, nsum_oei = 0, nsum_mag = 0, nsum_ret = 0;  // since the stage began
    int maxdet_level = 0;  // the largest maxdet_* of any configuration pair of the level
    // Entries written for the current configuration pair (sizes of the contraction's lists).
    int ncp_coul = 0, ncp_oei = 0, ncp_mag = 0, ncp_ret = 0;
    // CSF-pair entries of the level.
    int ntot_f = 0, ntot_g = 0, ntot_r = 0, ntot_oei = 0, ntot_mag = 0, ntot_ret = 0, ntot_coul = 0;
    // Per orbital pair (o1, o2) of the key, norb x norb.
    FArray<int32_t, 2> npair_coul, npair_mag, npair_ret, npair_start;
    // Per configuration pair.
    FArray<int32_t, 2> indwk;        // (4, ndetpair)
    FArray<int32_t, 2> ind_detpair;  // (bra determinants, ket determinants) -> pair number
    // Contraction of one configuration pair: the entries of one determinant pair (copies kept
    // above the cut) and of all determinant pairs of the configuration pair.
    FArray<cof_lab_rec, 1> cofcouldet_lab, cofoeidet_lab, cofretdet_lab;
    FArray<cofbreit_lab_rec, 1> cofbreitdet_lab;
    FArray<cof_lab_rec, 1> cofcoul_all, cofoei_all, cofret_all;
    FArray<cofbreit_lab_rec, 1> cofbreit_all;
    // Breit option written in the file's header (0 for a level of one particle in one orbital;
    // the case's option itself is left alone).
    int nbreit_file = 0;
    // The alternative driver.
    FArray<cfgpair_rec, 1> cfgpair_cls;
    int npair_lev0 = 0;
    int npair_tot = 0;
};
inline cofang_build_t cofang_build;

}  // namespace krv
