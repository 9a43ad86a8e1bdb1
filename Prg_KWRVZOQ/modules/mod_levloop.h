#pragma once
// Mod_LevLoop: the eigenstate-loop selection; eig_loop: the passes of the eigenstate loop and
// the per-level loop state; lev_store: per state the level followed by the Hamiltonian step.
#include <string>

#include "Prg_GenUtils/farray.h"

namespace krv {

struct Mod_LevLoop_t {
    // neigv_ar(level 1..nlev, pass 1..npass): eigenstate number each level follows in a pass
    // (IN3_KWRVZOQ, checked under "neigv_ar"; released at the end of the case).
    FArray<int, 2> neigv_ar;
    // neigvsel_ind(1..nb_neigvsel): positions of the levels whose label matches the selection.
    FArray<int, 1> neigvsel_ind;
    // Each level's own label selection (nb_neigvsel, neigvsel_ind, labsel, labsel_base), kept by
    // IN3_KWRVZOQ and restored before the level's SCF stage on later passes.
    FArray<int, 1> nb_neigvsel_lev = FArray<int, 1>(2);
    FArray<FArray<int, 1>, 1> neigvsel_lev = FArray<FArray<int, 1>, 1>(2);
    FArray<std::string, 1> labsel_lev = FArray<std::string, 1>(2);
    FArray<std::string, 1> labsel_base_lev = FArray<std::string, 1>(2);
};
inline Mod_LevLoop_t Mod_LevLoop;

struct eig_loop_t {
    int ipass = 0;   // current eigenstate pass
    int npass = 1;   // passes of the case
    FArray<int, 1> lfirst_lev = FArray<int, 1>(2);  // (1..2) 1: the level's SCF input is still to
                                                    // be read from the deck
    FArray<int, 1> lloop_lev = FArray<int, 1>(2);   // (1..2) 1: eigenstate looping for the level
                                                    // (also called loop_state)
    FArray<int, 1> neigv_lev = FArray<int, 1>(2);   // (1..2) eigenstate chosen for the level
                                                    // (also called eig_state)
    FArray<int, 1> ncount_lev = FArray<int, 1>(2);  // (1..2) 1, or nconf when all are looped over
    bool lneigv_ar = false;  // neigv_ar is allocated
    bool lfail_run = false;  // a looping state of the run failed: the run ends with status 3
};
inline eig_loop_t eig_loop;

constexpr int lcf_max = 120;  // characters of the stored leading-configuration string

struct lev_store_t {
    FArray<int, 1> ieig = FArray<int, 1>(2);  // (1..2) number of the eigenvalue followed
                                              // (also called eig_state in the stored record)
    FArray<std::string, 1> cf_label = FArray<std::string, 1>(2);  // leading configuration (<= 120)
    FArray<int, 1> cf_label_len = FArray<int, 1>(2);               // its trimmed length
    FArray<std::string, 1> lev_label = FArray<std::string, 1>(2);  // blank-padded  // 18-character level label
    FArray<double, 1> lev_weight = FArray<double, 1>(2);           // its (summed squared) weight
};
inline lev_store_t lev_store;

}  // namespace krv
