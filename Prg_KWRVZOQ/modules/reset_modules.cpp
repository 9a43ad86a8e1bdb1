// Start-up state of the shared data modules.
#include "Prg_KWRVZOQ/modules/reset_modules.h"

#include "Prg_KWRVZOQ/modules/cofang_build.h"
#include "Prg_KWRVZOQ/modules/energy_table.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_mixing.h"
#include "Prg_KWRVZOQ/modules/mod_opercof.h"
#include "Prg_KWRVZOQ/modules/mod_orbsort.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/operator_sel.h"
#include "Prg_KWRVZOQ/modules/run_files.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"

namespace krv {

// Each assignment builds a fresh object from the struct's default member initialisers and
// overwrites the global with it, so a field added later with its own default is reset without a
// change here.
void reset_modules() {
    Mod_RadMesh = {};
    origin_series = {};
    grid_param = {};
    // Defaults need not be zero: iparti returns to -1 (electrons only) and nuc to 41.
    nucleus_param = {};
    exo_opts = {};
    Mod_deforbit = {};
    Mod_OrbStore = {};
    Mod_ConfigParam = {};
    Mod_CfgList = {};
    Mod_JEigen = {};
    Mod_CofAng = {};
    cofang_counts = {};
    cofang_build = {};
    Mod_ScfPot = {};
    Mod_ScfState = {};
    Mod_OrbSort = {};
    scf_control = {};
    scf_misc = {};
    scf_steps = {};
    level_state = {};
    state_pair = {};
    operator_sel = {};
    run_options = {};
    // Clears the three open flags but closes no file, so files must be closed before this call;
    // fn_job becomes six blank names again.
    run_files = {};
    // alpha loses any light-speed multiplier and is again 0.007297352567899266.
    solver_state = {};
    // e_pos and e_neg return to 0.5, which marks that no correction is recorded.
    energy_bracket = {};
    free_tail = {};
    // Empty vectors make the next size_to(n) allocate again for n > 0.
    solver_scratch = {};
    spl_options = {};
    rci_basis = {};
    Mod_defspline = {};
    Mod_OperCof = {};
    energy_table = {};
    Mod_LevLoop = {};
    eig_loop = {};
    lev_store = {};
    mixing_state = {};
}

}  // namespace krv
