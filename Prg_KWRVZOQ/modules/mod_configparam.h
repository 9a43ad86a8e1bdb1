#pragma once
// Mod_ConfigParam (config_param): counts of the level's configuration lists and determinant
// expansion, and the eigenstate the level follows.
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct Mod_ConfigParam_t {
    int nconf = 0;        // jj configurations, then configuration state functions (<= maxncf)
    int ndet = 0;         // determinants of the level (EIGSAM); reset by the determinant builder
    int neigv = 1;        // eigenstate the level follows (HDIKRV reads its sign too); IN3_KWRVZOQ
    int nb_neigvsel = 0;  // levels matching the selected label (0: no label given)
    std::string labsel = std::string(18, ' ');       // selected label, upper case, right-justified
    std::string labsel_base = std::string(18, ' ');  // its part before "#", right-justified
    // jj expansion counts (SWLSTOJJ)
    int dim_jjorb = 0;    // rows of norcon: sum over LS orbitals of (1 if l = 0 else 2)
    int dim_jjcfg = 0;    // allocation size of the jj configuration list
    int dim_jjocc = 0;    // first size of jj_cfgind / jj_cfgful
    int ncls_ls = 0;      // jj configuration types (also nb_cfgtyp)
    int ncfg_ls = 0;      // LS configurations (CAN_CFGLS), lowered for those giving no jj one
    int ncfg_front = 0;   // jj orbitals of the DHF part (those of LS configuration 1)
    int ncfg_types = 0;   // jj configurations of the DHF part
    int norbst = 1;       // 1 + jj orbitals full in every configuration (orbitals 1..norbst-1)
    int nmax_cfg1 = 0;    // largest n of the spin-1/2 LS orbitals of LS configuration 1
    int ncore = 0;        // core orbitals of the input orbital table
    int ncfjjdif = 0;     // jj configurations that support at least one CSF (EIGSAM)
    // Sizes of the determinant expansion of the level being built (EIGSAM) and kept per level
    // (index 1, 2) for the phases that read the states back.
    int dim_iordet = 0, dim_defdet = 0, dim_idetcf = 0, dim_cdet = 0;
    FArray<int, 1> idim_iordet = FArray<int, 1>(2);  // (1..2) per level
    FArray<int, 1> idim_idetcf = FArray<int, 1>(2);
    FArray<int, 1> idim_defdet = FArray<int, 1>(2);
    FArray<int, 1> idim_cdet = FArray<int, 1>(2);
};
inline Mod_ConfigParam_t Mod_ConfigParam;

}  // namespace krv
