#pragma once
// spl_options: B-spline options of the case and level; rci_basis: the B-spline virtual orbitals
// of configuration-interaction runs.
#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct spl_options_t {
    int iproj_op = 0;   // 1 when the projection operator is used, else 0 (also called spl_noneg)
    int nspl_scf = 0;   // orbitals solved with the B-spline orbital solver
    FArray<int, 1> iasolv = FArray<int, 1>(maxorb);  // root of that solver each orbital takes
                                                     // (listed with Mod_defspline by the solver)
};
inline spl_options_t spl_options;

struct rci_basis_t {
    int ns = 0;          // number of B-splines
    int nsk = 0;         // their order (also called ks)
    FArray<int, 1> niorb_ci = FArray<int, 1>(maxorb);  // table of B-spline virtual orbitals
};
inline rci_basis_t rci_basis;

}  // namespace krv
