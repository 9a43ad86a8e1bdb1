// The SCF iteration: entry, the steps, the final mixing step and the wavefunction run.
#include "Prg_KWRVZOQ/scf/scfkrv.h"

#include <algorithm>

#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/radial/wavefile.h"
#include "Prg_KWRVZOQ/scf/file_checks.h"
#include "Prg_KWRVZOQ/scf/ortrdf.h"
#include "Prg_KWRVZOQ/scf/scf_iteration.h"

namespace krv {

namespace {

constexpr int kEnerEal = 2;

// The mixing step after the last SCF step; in the extended-average-level mode the level's
// mixing coefficients stay as they were.
void final_mixing(double thr_cw, double fac_cw, int ncw_read, int ilev) {
    const bool no_steps = scf_control.iscf < 0;
    const int nstep = no_steps ? 1 : scf_control.nbstep;
    const int istep = no_steps ? 0 : nstep;
    if (run_options.iener == kEnerEal) {
        const FArray<double, 1> saved = level_state.cw;
        HDIKRV(thr_cw, fac_cw, ncw_read, istep, nstep, ilev);
        level_state.cw = saved;
    } else {
        HDIKRV(thr_cw, fac_cw, ncw_read, istep, nstep, ilev);
    }
}

}  // namespace

void SCFKRV(double thr_cw, double fac_cw, int ncw_read, int& code, int ilev) {
    int idebug = 0;
    NameGuard guard("scfkrv", idebug);
    code = 0;
    const int norb = Mod_deforbit.norb;
    Mod_ScfPot.scf_stat.allocate(6, std::max(norb, 1));
    Mod_ScfPot.scf_stat.fill(' ');
    ORTRDF(0, true);

    bool mixing = true;
    bool odl_last = false;
    if (scf_control.iscf >= 0) {
        SCF_ITERATE(thr_cw, fac_cw, ncw_read, code, ilev, idebug, odl_last);
        // A failure inside the steps (a solver, or a mixing step at a step start) skips the
        // final mixing step; conditions 1, 3 and 4 arrive with the count cleared.
        mixing = Mod_TracErr.nerr == 0;
    }
    if (mixing) final_mixing(thr_cw, fac_cw, ncw_read, ilev);

    if (scf_control.nec > 0) {
        FILBWR(Mod_RadMesh.p, grid_param.npts, norb, scf_control.nec);
        if (Mod_TracErr.nerr != 0) FILBWM(level_state.cw, Mod_ConfigParam.nconf, 0.0);
        check_written(io_units.iwfout);
    }
    if (idebug != 0 && odl_last) SCF_PAIR_CODES();
    Mod_ScfPot.scf_stat.deallocate();
}

}  // namespace krv
