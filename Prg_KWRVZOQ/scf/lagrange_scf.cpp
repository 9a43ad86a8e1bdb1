// Off-diagonal Lagrange multipliers during the SCF, from the potentials and exchange terms built
// for the iteration (no Slater integral is recomputed).
#include <algorithm>
#include <cmath>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/reversed_products.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"
#include "Prg_MathTRX/grid_calculus.h"

namespace krv {

namespace {

// int_0^r(n) f g / r dr of two grid functions with their series (product series of origin
// power gam): the product is formed in work / ser_work.
double pair_integral(const double* f, const double* fs, const double* g, const double* gs,
                     int n, double gam) {
    // The product overwrites m.work and ser_work on every call, so neither can carry data from one
    // integral to the next. The raw pointers count from 0 while ws and PC1111 count from 1: f[0]
    // belongs to the point r(1).
    Mod_RadMesh_t& m = Mod_RadMesh;
    double* w = m.work.data();
    for (int i = 0; i < n; ++i) w[i] = f[i] * g[i];
    FArray<double, 1>& ws = origin_series.ser_work;
    for (int t = 1; t <= nser; ++t) ws(t) = PC1111(fs, gs, t);
    const grid_param_t& gp = grid_param;
    return VINT8P(m.work, ws, gam, -1, 1, n, gp.npnuc, 0, m.r, m.drt, gp.hmesh, nser);
}

// The same with the sum of two products f1 g1 + f2 g2.
double pair_integral2(const double* f1, const double* fs1, const double* g1, const double* gs1,
                      const double* f2, const double* fs2, const double* g2, const double* gs2,
                      int n, double gam) {
    Mod_RadMesh_t& m = Mod_RadMesh;
    double* w = m.work.data();
    for (int i = 0; i < n; ++i) w[i] = f1[i] * g1[i] + f2[i] * g2[i];
    FArray<double, 1>& ws = origin_series.ser_work;
    // The two product series can be added term by term because both products share the origin
    // power gam.
    for (int t = 1; t <= nser; ++t) ws(t) = PC1111(fs1, gs1, t) + PC1111(fs2, gs2, t);
    const grid_param_t& gp = grid_param;
    return VINT8P(m.work, ws, gam, -1, 1, n, gp.npnuc, 0, m.r, m.drt, gp.hmesh, nser);
}

}  // namespace

// With A = da - xa + o from the equation of a and B = db - xb + o from that of b, the multiplier
// obeys eps qb = A and eps qa = B. Code 2 uses A alone, code 1 the sum, negative codes the
// difference, in which o cancels. For qa = 2, qb = 4, A = 0.4 and B = 0.2 they give 0.4/4, 0.6/6
// and 0.2/2, each 0.1. The potentials and exchange terms in Mod_ScfPot must be built before the
// call.
void ODLRDF() {
    int idebug = 0;
    NameGuard guard("odlrdf", idebug);
    const int norb = Mod_deforbit.norb;
    Mod_ScfState_t& st = Mod_ScfState;
    Mod_ScfPot_t& sp = Mod_ScfPot;
    Mod_RadMesh_t& m = Mod_RadMesh;
    // Pair density rho = P_a P_b + Q_a Q_b, kept in sq (the work vectors hold nothing else here).
    FArray<double, 1>& rho = m.sq;
    // The density series needs storage of its own: pair_integral rewrites ser_work, and up to
    // three integrals per pair use the same density.
    FArray<double, 1> rhos(nser);
    for (int a = 1; a <= norb; ++a) {
        const wfpq_rec& wa = Mod_OrbStore.wfpq(a);
        for (int b = 1; b <= norb; ++b) {
            if (b == a) continue;
            const int c = st.lagcode(a, b), cr = st.lagcode(b, a);
            // A pair coded in both directions is taken once, with a < b. A pair coded in one
            // direction is taken in that direction whatever the index order: with lagcode(5,2) = 2
            // and lagcode(2,5) = 0, the pass a = 5, b = 2 does the work.
            if (c == 0 || c == 5 || cr == 5 || (cr != 0 && a > b)) continue;
            const wfpq_rec& wb = Mod_OrbStore.wfpq(b);
            const int L = std::min(wa.np, wb.np);
            const double gam = wa.gam + wb.gam;
            for (int i = 1; i <= L; ++i) rho(i) = wa.p(i) * wb.p(i) + wa.q(i) * wb.q(i);
            for (int t = 1; t <= nser; ++t)
                rhos(t) = PC1111(wa.ap.data(), wb.ap.data(), t) +
                          PC1111(wa.aq.data(), wb.aq.data(), t);
            const double da = pair_integral(rho.data(), rhos.data(), sp.vs.ptr(1, a),
                                            sp.avs.ptr(1, a), L, gam);
            // The exchange terms of a are projected on b, so the range is the full extent of b and
            // not the common length L.
            const double xa = pair_integral2(wb.p.data(), wb.ap.data(), sp.xps.ptr(1, a),
                                             sp.axps.ptr(1, a), wb.q.data(), wb.aq.data(),
                                             sp.xqs.ptr(1, a), sp.axqs.ptr(1, a), wb.np, gam);
            double db = 0.0, xb = 0.0;
            // Code 2 never uses the equation of b, so its two integrals are skipped.
            if (c != 2) {
                db = pair_integral(rho.data(), rhos.data(), sp.vs.ptr(1, b), sp.avs.ptr(1, b), L,
                                   gam);
                xb = pair_integral2(wa.p.data(), wa.ap.data(), sp.xps.ptr(1, b), sp.axps.ptr(1, b),
                                    wa.q.data(), wa.aq.data(), sp.xqs.ptr(1, b), sp.axqs.ptr(1, b),
                                    wa.np, gam);
            }
            const double qa = wa.occup, qb = wb.occup;
            bool formed = true;
            double eps = 0.0;
            if (c < 0) {
                // An empty pair (both occupations 0) has no multiplier.
                const double den = qb - qa;
                // Equal non-zero occupations also end here: qa = qb = 2 gives den = 0 and eps = 0,
                // since the difference of the equations then says nothing about eps.
                eps = std::abs(den) > kEmptyOccupation ? (da - db + xb - xa) / den : 0.0;
            } else {
                const double vint = pair_integral(rho.data(), rhos.data(), m.v.data(),
                                                  origin_series.ser_v.data(), L, gam);
                const double amo = AMORDF(a, b);
                if (idebug == 3)
                    listing({" In odlrdf amoij,sumvc=", fmt::D(amo, 16, 8), fmt::D(vint, 16, 8)});
                // This part is the same in both equations, which is why code 1 counts it twice.
                const double o = vint + amo;
                if (c == 1) {
                    const double den = qa + qb;
                    eps = den > kEmptyOccupation ? (da + db + 2.0 * o - xa - xb) / den : 0.0;
                } else if (qb <= kEmptyOccupation) {
                    eps = 0.0;
                } else if (c == 2) {
                    eps = (da - xa + o) / qb;
                    if (idebug == 3)
                        listing({" In odlrdf sumvi,sumxi,c=", fmt::D(da, 16, 8), fmt::D(xa, 16, 8),
                                 fmt::D(o, 16, 8)});
                } else {
                    // Other codes above 2 have no formula here when b is occupied, so epslag keeps
                    // the value it had.
                    formed = false;
                }
            }
            const int ip = lagrange_pair_index(a, b);
            if (formed) st.epslag(ip) = eps;
            // The listing shows the multiplier times qa qb, not the stored number, and it also
            // reports a value that was kept.
            if (idebug != 0)
                listing({" In odlrdf ODLM for ", fmt::A(Mod_deforbit.laborb_jj(a), 8),
                         fmt::A(Mod_deforbit.laborb_jj(b), 8), " is ",
                         fmt::D(st.epslag(ip) * qa * qb, 15, 8), " using method ", fmt::I(c, 2)});
        }
    }
}

}  // namespace krv
