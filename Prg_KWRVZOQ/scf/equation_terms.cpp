// The radial equation of one orbital for a solver, and the damping rule of the iteration.
#include <algorithm>

#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"

namespace krv {

namespace {
// Builds the radial equation of one orbital for the solver and adapts the mixing weights between
// iterations. POIKRV turns the stored potentials and exchange terms into the shared arrays v, ep
// and eq with their origin series, then adds the multiplier terms. COFCON is independent of it and
// works on its arguments alone.
constexpr int kSplineMethod = 5;  // the B-spline solver imposes orthogonality itself
}

void POIKRV(int i, int t) {
    Mod_RadMesh_t& m = Mod_RadMesh;
    origin_series_t& os = origin_series;
    const Mod_ScfPot_t& s = Mod_ScfPot;
    const double alpha = solver_state.alpha;
    const int maxuse = grid_param.maxuse;
    const double* vs = s.vs.ptr(1, i);
    const double* r = m.r.data();
    const double* vn = m.vnuc.data();
    double* v = m.v.data();
    // vs holds r times the electronic potential, so it is divided by r, while vnuc is added as it
    // is.
    for (int k = 0; k < maxuse; ++k) v[k] = alpha * (vs[k] / r[k] + vn[k]);
    for (int k = 1; k <= nser; ++k)
        os.ser_v(k) = alpha * (s.avs(k, i) + nucleus_param.ser_vnuc(k));
    double* ep = m.ep.data();
    double* eq = m.eq.data();
    if (t != 0) {
        const double* xp = s.xps.ptr(1, i);
        const double* xq = s.xqs.ptr(1, i);
        for (int k = 0; k < maxuse; ++k) {
            const double f = alpha / r[k];
            ep[k] = f * xp[k];
            eq[k] = f * xq[k];
        }
        for (int k = 1; k <= nser; ++k) {
            os.ser_ep(k) = alpha * s.axps(k, i);
            os.ser_eq(k) = alpha * s.axqs(k, i);
        }
    } else {
        // Without exchange the arrays must still be cleared, because the multiplier terms below
        // are added to them.
        std::fill(ep, ep + maxuse, 0.0);
        std::fill(eq, eq + maxuse, 0.0);
        os.ser_ep.fill(0.0);
        os.ser_eq.fill(0.0);
    }
    if (solver_state.meth == kSplineMethod) return;
    const Mod_ScfState_t& st = Mod_ScfState;
    const int norb = Mod_deforbit.norb;
    for (int j = 1; j <= norb; ++j) {
        // A code set in either order of the pair couples the orbitals.
        if (j == i || (st.lagcode(i, j) == 0 && st.lagcode(j, i) == 0)) continue;
        const wfpq_rec& w = Mod_OrbStore.wfpq(j);
        const double h = alpha * w.occup * st.epslag(lagrange_pair_index(i, j));
        if (h == 0.0) continue;
        const double* P = w.p.data();
        const double* Q = w.q.data();
        // Past its np points, orbital j contributes nothing.
        for (int k = 0; k < w.np; ++k) {
            ep[k] += h * P[k];
            eq[k] += h * Q[k];
        }
        for (int k = 1; k <= nser; ++k) {
            os.ser_ep(k) += h * w.ap(k);
            os.ser_eq(k) += h * w.aq(k);
        }
    }
}

void COFCON(double& a, double& w, double dw, double& dwprev) {
    // A sign change lowers w by 0.1, a repeated sign raises it, and a zero product leaves it. With
    // w = 0.3, dw = -0.02 and dwprev = 0.01, w becomes 0.2 and a 0.8. The limits 0.05 and 0.95
    // keep both weights positive.
    const double p = dw * dwprev;
    if (p < 0.0)
        w = std::max(w - 0.1, 0.05);
    else if (p > 0.0)
        w = std::min(w + 0.1, 0.95);
    a = 1.0 - w;
    dwprev = dw;
}

}  // namespace krv
