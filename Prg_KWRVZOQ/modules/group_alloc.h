#pragma once
// Allocation of the shared data modules by group name.
//
// KRVZOQ_ALOC(group, alloc, size1, size2) allocates (alloc true) or frees one named group of
// Mod_CfgList, Mod_JEigen or Mod_OrbStore; the arrays of a group are allocated in order and
// freed in reverse order, each checked under its name right-aligned in 12 characters.  The group
// name is compared with trailing blanks ignored; case matters.  Groups (first size s1, second s2):
//   "wfpq"       wfpq(s1) records with P and Q of s2 points (reported once, as "        wfpq")
//   "jj_cfg"     jj_conf(s1), jj_cfgind(s2, s1), jj_cfgful(s2, s1)
//   "ls_cfg"     ls_conf(s1), ls_cfgind(s2, s1)
//   "eigjj_mjv"  eigjj_mjv(s1)
//   "eigjj_mjx"  eigjj_mjp, eigjj_mjw, eigjj_mjoc1, eigjj_mjoc2 (s1 each)
//   "hh"         eig(s1), hh(s1, s2)
//   "hjjls"      hjjls(s1, s2)
//   "detab"      deta(s1), detb(s1 + 2)
//   "norcon"     norcon(s1, s2), avoid_cfg(s2)
//   "norcon_1wk" norcon_1wk(s1)
//   "norcon_2wk" norcon_2wk(s1, s2), avoidwk_cfg(s2)
//   "lablev"     lablev(s1)          "ia1i4_wk" ia1i4_wk(s1)
//   "labc1_wk"   labc1_wk(s1)        "laborb_wk" laborb_wk(s1)
//   "lsqnur"     lsqnur(s1)
// Allocating an allocated array of the group, freeing a free one, an unknown group name and a
// failed allocation end the run (in eigenstate-looping mode too).
//
// KRVZOQ_ALOCW(n, realloc) allocates the 18 radial arrays of Mod_RadMesh with n points, or with
// realloc frees them and allocates them again with n points (contents not kept).
//
// AVEKRV_ALOC(true) sizes, allocates and indexes the average-level tables of Mod_CofAng for the
// orbitals of Mod_deforbit (nplfg, afgk, amag, aret, nplmag, nplret); AVEKRV_ALOC(false) frees
// those that are allocated and sets maxcoa, maxbra and maxret to 0.
#include <string_view>

namespace krv {

void KRVZOQ_ALOC(std::string_view group, bool alloc, int size1 = 0, int size2 = 0);
void KRVZOQ_ALOCW(int n, bool realloc);
void AVEKRV_ALOC(bool alloc);

}  // namespace krv
