// The SCF stage of a level, as far as it exists: the input prologue, the looping window around
// the (still empty) iteration step and the clean-up.  The SCF phase itself is not available yet:
// the listing says so and the level's total energy is 0.
#include "Prg_KWRVZOQ/scf/drizoq.h"

#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/run/scf_input.h"

namespace krv {

namespace {

constexpr int kIscfNoIterations = -2;  // iscf at or below it: the iterations are skipped

void no_iteration(int) {}
ScfIterationFn g_iteration = &no_iteration;

// The level's SCF input.  First pass: the eigenstate selection (IN3_KWRVZOQ) and the SCF input
// proper (IN4_KWRVZOQ, which keeps it in the level's SCF-input file) are read from the deck
// here.  Later passes: neigv comes from the pass table and the three records of the SCF-input
// file on iscr_scfin are read back instead of the deck.
void scf_input(int ilev) { SCF_STAGE_INPUT(ilev); }

// Mixing coefficients of the level before any iteration: all 0, 1 for a single CSF.
void initial_mixing() {
    FArray<double, 1>& cw = level_state.cw;
    if (!cw.allocated()) cw.allocate(maxncf);
    cw.fill(0.0);
    if (Mod_ConfigParam.nconf == 1) cw(1) = 1.0;
}

}  // namespace

void set_scf_iteration(ScfIterationFn fn) { g_iteration = fn != nullptr ? fn : &no_iteration; }

void DRIZOQ(double& etot_lev, int ilev, int nlev) {
    NameGuard guard("drizoq");
    (void)nlev;
    io_units.iscr_scfin = io_units.iscr0 + 8 + ilev;
    etot_lev = 0.0;
    scf_input(ilev);
    initial_mixing();
    listing(" SCF stage: not available yet, the total energy of the level is set to 0");

    TraceState& t = Mod_TracErr;
    if (t.nerr == 0 && scf_control.iscf > kIscfNoIterations) {
        t.lloop = eig_loop.lloop_lev(1) != 0 || eig_loop.lloop_lev(2) != 0;
        try {
            g_iteration(ilev);
        } catch (const StateFailure&) {
            // The reporter has counted the error and marked the state failed; the other
            // eigenstates are still computed.
        }
        t.lloop = false;
    }
    // With nerr still 0 the level's results, its energy table and the wavefunction run follow
    // here once the SCF phase exists.

    SCF_STAGE_RELEASE();
    if (Mod_JEigen.hjjls.allocated()) KRVZOQ_ALOC("hjjls", false);
    eig_loop.lfirst_lev(ilev) = 0;
    guard.release();
}

}  // namespace krv
