// Homogeneous bound Dirac solver: eigenvalue and normalised orbital of one spin-1/2 particle in
// the local potential `v`, by outward/inward integration, node control and the mismatch of Q at
// the matching point.
#include <cmath>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/solvers/dirac_steps.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"

namespace krv {

using namespace solver_detail;

// Each pass integrates at the current `en`, repeats until SATNOD reports `nodes_req` nodes, scales
// the inward part so that P is continuous, and turns the jump left in Q into an energy correction.
// The pass ends in normalisation when that correction is small enough, otherwise SATENE adjusts
// `en` and the loop restarts with rescaled amplitudes. Error exits leave the orbital unnormalised.
void SDI1BH(int n, int kappa, int idiff, double& en, double gam, int& np) {
    NameGuard guard("sdi1bh");
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int npts = grid_param.npts;
    s.isingle = 0;
    s.meth = 0;
    Mod_TracErr.nerr = 0;
    double ainf = s.tol_e;  // first inward amplitude; rescaled by the matching anyway

    const double alpha = s.alpha;
    if (!start_solve(particle_mass(idiff), n, kappa, gam, en, npts)) return;

    s.p0 = 1.0;
    const double e_restart = en;
    const double az = alpha * s.zsolv;
    // Both forms agree when gam^2 = kappa^2 - az^2; choosing by the sign of kappa adds magnitudes,
    // where kappa + gam would nearly cancel for kappa = -1 and gam close to 1.
    s.q0 = kappa > 0 ? (kappa + gam) * s.p0 / az : az * s.p0 / (kappa - gam);
    if (S.ser_v(1) >= 0.0) {
        if (kappa < 0) s.q0 = 0.0;
        else s.p0 = 0.0;
    }

    double* P = R.p.data();
    double* Q = R.q.data();
    while (true) {
        if (Mod_TracErr.nerr != 0) return;
        s.nesnod = 0;
        double pm = 0.0, qm = 0.0;
        if (s.nodes_req != -1) {
            do {
                if (!start_node_pass(en, P, Q, npts)) return;
                SDI1NM(R.p, R.q, R.v, S.ser_p, S.ser_q, S.ser_v, pm, qm, ainf, np, s.nodes_req);
                const double pin = P[s.mtp - 1];
                // Nodes are counted with the outward value at the matching point; the inward one
                // is put back because the scale factor `t` needs it.
                P[s.mtp - 1] = pm;
                int np0 = 0, flag = 1;
                SATNOD(R.p, np0, s.mtp, en, flag);
                P[s.mtp - 1] = pin;
                if (Mod_TracErr.nerr != 0) return;
            } while (s.nodes != s.nodes_req);
        }
        const int mtp = s.mtp;
        const double t = pm / P[mtp - 1];
        if (t < 0.0) {
            WR_ERM(false, true, "P changes sign between inward & outward integration");
            return;
        }
        for (int i = mtp; i <= np; ++i) {
            P[i - 1] *= t;
            Q[i - 1] *= t;
        }
        // Taken before Q at the matching point is averaged, since averaging destroys the jump.
        const double J = qm - Q[mtp - 1];
        Q[mtp - 1] = 0.5 * (Q[mtp - 1] + qm);
        const double N = SDIIN2(R.p, S.ser_p, R.q, S.ser_q, gam, np, 0, 0);
        const double de = J * P[mtp - 1] / (alpha * N);
        const double B = 1.0 / std::sqrt(N);
        // The last correction is added without another integration; with N = 4 the orbital and its
        // series are halved.
        if (std::fabs(de / en) <= s.tol_e) {
            en += de;
            for (int k = 1; k <= nser; ++k) {
                S.ser_p(k) *= B;
                S.ser_q(k) *= B;
            }
            for (int i = 1; i <= np; ++i) {
                P[i - 1] *= B;
                Q[i - 1] *= B;
            }
            for (int i = np + 1; i <= npts; ++i) P[i - 1] = Q[i - 1] = 0.0;
            return;
        }
        // Carries the normalised tail amplitude into the next inward start.
        ainf = B * P[np - 1];
        s.p0 *= B;
        s.q0 *= B;
        double step = de;
        SATENE(en, step);
        if (s.isecant > 0) {
            en = e_restart;
            // Without this reset the check at the loop top would end the solve instead of
            // restarting it.
            Mod_TracErr.nerr = 0;
        }
    }
}

}  // namespace krv
