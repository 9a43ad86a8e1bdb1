#pragma once
// Mod_JEigen: each level expanded in determinants, and the work of the determinant, J^2 and LSJ
// phases.
//
// Allocation groups of KRVZOQ_ALOC (first size s1, second size s2):
//   "eigjj_mjv" eigjj_mjv(s1)                 "eigjj_mjx" eigjj_mjp, eigjj_mjw, eigjj_mjoc1,
//   "hh"        eig(s1), hh(s1, s2)                       eigjj_mjoc2 (s1 each, maxmj)
//   "hjjls"     hjjls(s1, s2)                 "detab"     deta(s1), detb(s1 + 2)
//   "lablev"    lablev(s1)                    "ia1i4_wk"  ia1i4_wk(s1)
//   "labc1_wk"  labc1_wk(s1)                  "laborb_wk" laborb_wk(s1)
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

// Spin-orbital pair of a stored determinant: one 32-bit word, the orbital in the low 16 bits and
// 2m in the high 16 bits.  An orbital half <= 0 marks the whole closed subshell |iorb| (its 2m
// half carries no meaning).  Whole entries are copied as the word.
struct spin_orb_pair {
    int16_t iorb = 0;  // orbital index (low half)
    int16_t m2 = 0;    // doubled projection 2m (high half)
};
static_assert(sizeof(spin_orb_pair) == 4, "spin_orb_pair is one 32-bit word");

// Spin-orbital code of determinants under construction: sign * (orbital * 1001 + 2m + 499).
constexpr int32_t spin_orb_code(int iorb, int m2) { return iorb * 1001 + m2 + 499; }
constexpr int spin_orb_code_orbital(int32_t code) { return (code < 0 ? -code : code) / 1001; }
constexpr int spin_orb_code_m2(int32_t code) { return (code < 0 ? -code : code) % 1001 - 499; }

struct Mod_JEigen_t {
    // Determinant expansions of the level (EIGSAM).
    FArray<double, 1> cdet;           // coefficients, dim_cdet
    FArray<int32_t, 2> idetcf;        // idetcf(1..3, i) of CSF i: determinants stored before its
                                      // first, its number of determinants, coefficients before its own
    FArray<int32_t, 1> iordet;        // iordet(1) = 0; determinant d is defdet(iordet(d)+1..iordet(d+1))
    FArray<spin_orb_pair, 1> defdet;  // packed spin-orbital pairs of all determinants
    FArray<int32_t, 1> ndet_cfjjdif;  // per supporting jj configuration: its determinants
    FArray<int32_t, 1> icmi_cfjjdif;  //   its first CSF
    FArray<int32_t, 1> icma_cfjjdif;  //   its last CSF
    FArray<std::string, 1> lablev;    // 18-character level labels "[2S+1 L J]#n", right-justified
    // Eigen-problem work.
    FArray<double, 2> hh;      // J^2 (or LSJ) matrix; eigenvectors by columns after EGVQRM
    FArray<double, 1> eig;     // eigenvalues
    FArray<double, 2> hjjls;   // hjjls(K, L): coefficient of jj CSF K in LSJ state L
    FArray<int32_t, 2> jmde;   // determinant table, ndetmax rows x H columns (spin-orbital codes)
    // m-slot lists of the determinant builder.
    FArray<int32_t, 1> eigjj_mjv;    // 2M of every distribution; then 130 entries per determinant
    FArray<int32_t, 1> eigjj_mjp;    // 2m of each slot of the current subshell
    FArray<int32_t, 1> eigjj_mjw;    // 2m values of one distribution (debug print)
    FArray<int32_t, 1> eigjj_mjoc1;  // base slot positions / first distribution per subshell
    FArray<int32_t, 1> eigjj_mjoc2;  // current slot positions / current choice per subshell
    // Work determinants, npart_lev + 2 entries (the comparisons append two entries).
    FArray<spin_orb_pair, 1> deta;
    FArray<spin_orb_pair, 1> detb;
    // LSJ-step work.
    FArray<int32_t, 1> ia1i4_wk;       // group size + 1 integers
    FArray<char, 1> labc1_wk;          // one sign character per group member (a single char)
    FArray<std::string, 1> laborb_wk;  // 8-character orbital labels (also the wavefunction reader's
                                       // labels of a file run)
};
inline Mod_JEigen_t Mod_JEigen;

}  // namespace krv
