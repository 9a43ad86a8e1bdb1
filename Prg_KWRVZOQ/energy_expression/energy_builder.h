#pragma once
// Stages of the energy-expression builder of a level (driven by ENERAM_DET, energy_file.h).
//
// Determinant-pair stage: for every pair of jj configurations and every pair of their
// determinants differing in at most two spin-orbitals the angular kernels fill the work lists of
// Mod_CofAng; each pair's lists go to the determinant-pair files (a 24-byte detpair_head on
// iscr_det; Coulomb and one-electron records on iscr_dcoul, magnetic on iscr_dmag, retardation on
// iscr_dret).  Contraction: ENERAM_DCO, ENERAM_DMA, ENERAM_DRE read them back and write, per CSF
// pair (i from the bra configuration, j <= i within one configuration), the coefficients of the
// level energy beyond the configuration average on iscr_coul (F, G, R, then one-electron
// entries), iscr_mag and iscr_ret.  ENERAM_STO writes the energy-expression file from those.
#include <string>

#include "Prg_KWRVZOQ/modules/mod_cofang.h"

namespace krv {

// The builder itself (ENERAM_DET adds the removal of a partial file when the run ends inside).
void build_energy_expression(int npart);

// Determinant pairs of one configuration pair (bra determinants d1_first.., ket d2_first..;
// cofang_build.iorb_first chosen): the determinant-pair files rewound and written, the pair's
// counters (maxdet_*, ncp_*, idet_min*, ndetpair) set and nsum_* raised.
void determinant_pairs(int d1_first, int nd1, int d2_first, int nd2);

// Releases what an abandoned build left allocated or open (looping mode goes on to another pass).
void release_builder_arrays();

// The CSF-pair work lists of Mod_CofAng for norb orbitals (max_oei set; the Breit lists only when
// Breit terms are built) and the orbital-pair counters of cofang_build, and their release.
void allocate_work_lists(int norb);
void allocate_pair_counts(int norb);
void free_work_lists();
void free_pair_counts();

// Writes (iwrite) or reads one record per list with a positive count: Coulomb and one-electron on
// iscr_dcoul, magnetic on iscr_dmag, retardation on iscr_dret.
void ENERAM_DWR(bool iwrite, int ncoul, cof_lab_rec* coul, int noei, cof_lab_rec* oei, int nmag,
                cofbreit_lab_rec* mag, int nret, cof_lab_rec* ret);

// Contraction of the current configuration pair (bra CSFs i1min..i1max, ket CSFs i2min..i2max).
void ENERAM_DCO(int idebug, int i1min, int i1max, int i2min, int i2max);
void ENERAM_DMA(int idebug, int i1min, int i1max, int i2min, int i2max);
void ENERAM_DRE(int idebug, int i1min, int i1max, int i2min, int i2max);
// Adds factor times the first n entries of each determinant-pair copy (cofang_build.cof*det_lab)
// into the CSF-pair accumulators (the work lists), merging equal keys.
void ENERAM_DST(double factor, int ncoul, int noei, int nmag, int nret);

// The CSF pairs of the alternative driver (cofang_build.cfgpair_cls): retained pairs, level-0
// block (diagonal first, in class groups), level-1 then level-2 records; kmax is the largest rank.
void ENERAM_CFG(int kmax);
// The level-0 records: computed once per group (a record of group 0 on its own) and written for
// every member with its own orbitals.
void ENERAM_SAM(int npart, int idebug);

// Writes the energy-expression file of the level from the CSF-pair units; closes them.
void ENERAM_STO();

// Closing lines of the builder: the file-writing time and the level's totals.
void energy_totals_lines(double seconds);
// Listing heading "Energy = Average Energy +" (new page when ten or fewer lines are left).
void energy_heading();
// The heading again when the last WR_TITL began a page (debug lines).
void debug_title();
// Label field of four orbitals: " l1 l2 l3 l4", each label from its first non-blank character,
// blank-filled to 32 characters (bracketed: the "(l1,l2;l3,l4)" form of the debug lines).
std::string label_field(int o1, int o2, int o3, int o4, bool bracketed = false);
// Tag text of the file and debug lines.
const char* tag_text(char tag);

}  // namespace krv
