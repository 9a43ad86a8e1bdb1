#pragma once
// Mod_CofAng: the energy expression.  The tagged work lists of the builder (their records are
// also the layout of the scratch files and of the unformatted energy-expression file), the SCF
// lists read back from the file, and the average-level tables sized by AVEKRV_ALOC.
#include <cstdint>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

// Work-list entry (cofcoul_lab, cofoei_lab, cofret_lab), 32 bytes, written byte for byte.
struct cof_lab_rec {
    char tag = ' ';        // "f", "g", "r" Coulomb, "o" one-electron, "t" retardation
    char pad1[7] = {};     // not set
    double coef = 0.0;     // the coefficient
    int16_t worda = 0;     // determinant pairs: type 1 F, 2 G, 3 R; CSF-pair entries: CSF i
    int16_t wordb = 0;     // CSF-pair entries: CSF j
    int16_t k = 0;         // multipole order; -99 for one-electron entries
    int16_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;  // orbitals of the key (one-electron: a, b, a, b)
    char pad2[2] = {};
};
static_assert(sizeof(cof_lab_rec) == 32, "cof_lab_rec is a 32-byte file record");

// Magnetic work-list entry (cofbreit_lab), 40 bytes.
struct cofbreit_lab_rec {
    char tag = 'm';
    char pad1[7] = {};
    double coef1 = 0.0;  // first coefficient ("for Mag.")
    double coef2 = 0.0;  // second coefficient ("for Ret.")
    int16_t icsf = 0, jcsf = 0;  // CSF pair (CSF-pair entries only)
    int16_t k = 0;               // multipole order of the magnetic integral
    int16_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    char pad2[2] = {};
};
static_assert(sizeof(cofbreit_lab_rec) == 40, "cofbreit_lab_rec is a 40-byte file record");

// SCF-list entry of cofcoul and cofret.
struct cofcoul_rec {
    double coef = 0.0;
    int16_t icsf = 0, jcsf = 0;  // smaller and larger CSF number
    int16_t k = 0;               // cofcoul: max(k, 0); cofret: as read
    int16_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
};

// SCF-list entry of cofbreit.
struct cofbreit_rec {
    double coef1 = 0.0, coef2 = 0.0;
    int16_t icsf = 0, jcsf = 0;
    int16_t k = 0;
    int16_t a = 0, b = 0, c = 0, d = 0;  // file slot order (no reordering)
};

// Counts of the SCF lists (INKWRV); all 0 in the extended-average-level mode.
struct cofang_counts_t {
    int nb_fk = 0;       // entries 1..F of cofcoul are F^k entries
    int nb_fkgk = 0;     // F + G
    int nb_rk = 0;       // R
    int nb_twoel = 0;    // F + G + R
    int nb_cofoei = 0;   // one-electron entries (also the builder's cofoei_lab count)
    int nbint = 0;       // F + G + R + OEI: length of cofcoul
    int nbmag_st = 0;    // length of cofbreit (also the builder's cofbreit_lab count)
    int nb_cofret = 0;   // length of cofret (also the builder's cofret_lab count)
    int nb_rk_lag = 0;   // copy of R for the Lagrange multipliers
    int nb_oei_lag = 0;  // copy of OEI
};
inline cofang_counts_t cofang_counts;

struct Mod_CofAng_t {
    // Builder work lists (ENERAM_DET), capacities fixed at allocation.
    FArray<cof_lab_rec, 1> cofcoul_lab;        // max_coul
    FArray<cof_lab_rec, 1> cofoei_lab;         // max_oei
    FArray<cofbreit_lab_rec, 1> cofbreit_lab;  // max_breit
    FArray<cof_lab_rec, 1> cofret_lab;         // max_ret
    int ncofcoul_part = 0;  // entries of cofcoul_lab; the post-SCF readers also take it as the
                            // number of direct (F-type) entries at the head of cofcoul
    int max_oei = 0;        // norb (norb + 1) / 2, set before the builder allocates cofoei_lab
    // SCF lists (INKWRV), allocated with the counts of the file's totals record.
    FArray<cofcoul_rec, 1> cofcoul;
    FArray<cofbreit_rec, 1> cofbreit;
    FArray<cofcoul_rec, 1> cofret;
    // Unscaled copies of the coefficients that the mixing step holds multiplied by c_i c_j (the
    // R^k and one-electron entries of cofcoul, both of cofbreit, cofret).  Every rescaling starts
    // from these, so a CSF whose coefficient passes through 0 keeps its entries.
    FArray<double, 1> cofcoul_plain;   // (nbint); entries nb_fkgk+1..nbint used
    FArray<double, 2> cofbreit_plain;  // (2, nbmag_st)
    FArray<double, 1> cofret_plain;    // (nb_cofret)
    // Average-level tables (AVEKRV_ALOC sizes and indexes them, AVEKRV fills them).
    FArray<int32_t, 2> nplfg;   // (norb, norb): a <= b F^k start, a > b G^k start minus kmin/2
    FArray<double, 1> afgk;     // (maxcoa) F^k and G^k coefficients
    FArray<double, 2> amag;     // (3, maxbra) magnetic Breit coefficients
    FArray<double, 2> aret;     // (4, maxret) retardation coefficients
    FArray<int32_t, 1> nplmag;  // (mxbrai) pair index p(a,b) -> column of amag for k = 0
    FArray<int32_t, 1> nplret;  // (mxbrai) same for aret
    int maxcoa = 0;  // allocated size of afgk (slots + 1)
    int maxbra = 0;  // columns of amag
    int maxret = 0;  // columns of aret
    int mxbrai = 0;  // norb (norb + 1) / 2; kept when the tables are freed
    // Per-class and pair bookkeeping of ENERAM.
    FArray<int32_t, 1> cfgcls_wk;  // (ncls_ls) largest CSF rank per class
    FArray<int32_t, 1> iwk_tab;    // (norb) position in the class representative's orbital list
};
inline Mod_CofAng_t Mod_CofAng;

}  // namespace krv
