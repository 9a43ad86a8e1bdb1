#pragma once
// Mod_CfgList: the configuration lists of the case and of the current level.
//
// Allocation groups of KRVZOQ_ALOC (first size, second size):
//   "jj_cfg"     jj_conf(s1), jj_cfgind(s2, s1), jj_cfgful(s2, s1)
//   "ls_cfg"     ls_conf(s1), ls_cfgind(s2, s1)
//   "norcon"     norcon(s1, s2), avoid_cfg(s2)
//   "norcon_1wk" norcon_1wk(s1)
//   "norcon_2wk" norcon_2wk(s1, s2), avoidwk_cfg(s2)
//   "lsqnur"     lsqnur(s1)
// Logical arrays hold the Fortran patterns -1 (true) and 0 (false): kLogTrue8 / kLogTrue32.
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

// LS orbital record (lsqnur, lsqnuw), 16 bytes.
struct lsqn_rec {
    int32_t n = 0;    // principal quantum number (0 for a named orbital)
    int32_t l = 0;    // orbital angular momentum
    int32_t dif = 0;  // orbital-set index: 0, 1..9, or kDifExotic (-99)
    int8_t kind = 0;  // particle kind: 0 electron, otherwise iparti
    int8_t spin = 1;  // twice the spin: 1 Dirac, 0 Klein-Gordon
};
static_assert(sizeof(lsqn_rec) == 16, "lsqn_rec is 16 bytes");

// LS configuration record (CAN_CFGLS).
struct ls_conf_rec {
    int32_t norb_occ = 0;  // orbitals with nonzero occupation
    int32_t itype = 0;     // configuration type, 1, 2, ... (non-decreasing after the sort)
};

// jj configuration record (SWLSTOJJ, EIGSAM).
struct jj_conf_rec {
    int32_t norb_occ = 0;  // occupied jj orbitals
    int32_t itype = 0;     // type (class) of the jj configuration, 1..ncls_ls
    int32_t istate = 0;    // rank of the CSF within its configuration (EIGSAM)
    int32_t icfg_ls = 0;   // LS configuration it comes from (canonical order)
};

struct Mod_CfgList_t {
    // Input orbital table of the case, shared by both states (IN2_KWRVZOQ, the configuration
    // readers).  lsqnur is the group "lsqnur" (allocated with maxorb records by IN1_KWRVZOQ).
    int norb_inp = 0;                 // orbitals of the configuration input
    FArray<lsqn_rec, 1> lsqnur;       // LS records of the input orbitals
    FArray<std::string, 1> laborb_inp = label_table(maxorb, kOrbLabelWidth);  // 8-character labels
    // Occupations of the input configurations: norcfg_st(orbital 1..maxorb, configuration
    // 1..maxncf, state 1..2), and the configuration counts nconf_st(1..2).
    FArray<int16_t, 3> norcfg_st = FArray<int16_t, 3>(maxorb, maxncf, 2);
    FArray<int, 1> nconf_st = FArray<int, 1>(2);
    FArray<int, 1> keep_single_st = FArray<int, 1>(2);  // per state: keep Brillouin singles (0/1)
    int keep_single = 0;  // the current level's copy of its state's keep_single flag

    // LS data of the level (main program, CAN_CFGLS).
    FArray<int16_t, 2> norcfr;     // occupation table, orbitals x configurations (level loop)
    FArray<lsqn_rec, 1> lsqnuw;    // LS records of the level, maxorb records
    FArray<std::string, 1> laborb_lev = label_table(maxorb, kOrbLabelWidth);  // LS labels of the level
    FArray<ls_conf_rec, 1> ls_conf;  // group "ls_cfg": ls_conf(1..ncfg)
    FArray<int32_t, 2> ls_cfgind;    // group "ls_cfg": ls_cfgind(norb, ncfg), occupied orbitals

    // jj configuration list of the level (SWLSTOJJ; rebuilt per CSF by EIGSAM).
    FArray<jj_conf_rec, 1> jj_conf;   // group "jj_cfg": jj_conf(1..dim_jjcfg)
    FArray<int32_t, 2> jj_cfgind;     // jj_cfgind(p, K): p-th occupied jj orbital of K
    FArray<int8_t, 2> jj_cfgful;      // jj_cfgful(p, K): -1 when subshell p of K is full
    FArray<int16_t, 2> norcon;        // group "norcon": norcon(orbital, K), occupation
    FArray<int32_t, 1> avoid_cfg;     // avoid_cfg(K): -1 for an excluded Brillouin single
    FArray<int16_t, 1> norcon_1wk;    // one occupation column (continuum, operator phases)
    FArray<int16_t, 2> norcon_2wk;    // work copy of norcon (EIGSAM)
    FArray<int32_t, 1> avoidwk_cfg;   // work copy of avoid_cfg
};
inline Mod_CfgList_t Mod_CfgList;

}  // namespace krv
