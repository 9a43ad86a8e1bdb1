// Bound states of spin-0 exotic particles (pion, kaon): the radial Klein-Gordon equation
// dP/dr = Q, dQ/dr = W P, W = l(l+1)/r^2 - (eps - v)(M + eps - v), integrated outward with the
// predictor-corrector and inward of the matching point by the trapezoidal scheme with deferred
// correction (SKG3NM); the energy from the mismatch of dP/dr (SKG3BH, SKG3BI).
#include <algorithm>
#include <cmath>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/reversed_products.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/solvers/dirac_steps.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "Prg_MathTRX/hartree_yz.h"

namespace krv {

using namespace solver_detail;

namespace {

constexpr int kInnerTable = 500;      // intervals of the inner-region tables

// One predictor-corrector step of (P, Q) with dP/dr = Q, dQ/dr = W P.
inline void kg_step(double* P, double* Q, int ii, int iprev, double gd, double w, History& h) {
    const double pstar = predict(P[iprev], h.fp);
    const double qstar = predict(Q[iprev], h.fq);
    const double pn = correct(P[iprev], h.fp) + kCorrNew * gd * qstar;
    const double qn = correct(Q[iprev], h.fq) + kCorrNew * gd * w * pstar;
    P[ii] = pn;
    Q[ii] = qn;
    h.push(gd * qn, gd * w * pn);
}

}  // namespace

void SKG3NM(FArray<double, 1>& p, FArray<double, 1>& q, const FArray<double, 1>& v,
            FArray<double, 1>& ser_p, FArray<double, 1>& ser_q, const FArray<double, 1>& ser_v,
            double& qm, int& np) {
    INI_PREDCOR01();
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    const int npts = grid_param.npts;
    const double h = grid_param.hmesh;
    const double hh = 0.5 * h;
    const double* r = R.r.data();
    const double* drt = R.drt.data();
    const double* vv = v.data();
    double* P = p.data();
    double* Q = q.data();
    const double eps = s.aener, M = s.twomc, gam = s.gam;
    const double ll = s.vkappa * (s.vkappa + 1.0);
    const double Me = M + eps;
    // W(r) without subtracting two numbers near (M/2)^2.
    auto wfun = [&](int i) {
        const double ri = r[i - 1], ev = eps - vv[i - 1];
        return ll / (ri * ri) - ev * (Me - vv[i - 1]);
    };
    // The end-point threshold from this call's mass (a spin-0 particle of another case may
    // have come before).
    const double endfac = kEndRule / M;

    if (s.mtp_mode == 0) {
        int m = s.imin_pot;
        for (int i = npts; i >= 3; --i)
            if (wfun(i) < 0.0) {
                m = i;
                break;
            }
        s.mtp = clip_odd(m, npts - kMtpMargin);
    }
    const int mtp = s.mtp;

    // Inner-region source tables, entry k for the interval [mtp + k - 1, mtp + k].
    double* epd = R.ep_def.data();
    double* eqd = R.eq_def.data();
    double* epc = R.epc.data();
    double* eqc = R.eqc.data();
    std::fill_n(epd, kInnerTable, 0.0);
    std::fill_n(eqd, kInnerTable, 0.0);
    const int ktab = std::min(npts - mtp, kInnerTable) - 1;
    for (int k = 1; k <= ktab; ++k) {
        const int i = mtp + k - 1;
        epd[k - 1] = -trapezoid(P, drt, i, hh);
        eqd[k - 1] = trapezoid(Q, drt, i, hh);
    }
    std::copy_n(epd, kInnerTable, epc);
    std::copy_n(eqd, kInnerTable, eqc);

    // Origin series: r^2 W = l(l+1) - a_1^2 + sum_j u_j r^j.
    double* ps = ser_p.data();
    double* qs = ser_q.data();
    const double* a = ser_v.data();
    double w[nser + 1];
    w[0] = -a[0];
    w[1] = (M / 2.0 + eps) - a[1];
    for (int j = 2; j <= nser; ++j) w[j] = j + 1 <= nser ? -a[j] : 0.0;
    double u[nser + 1];
    u[0] = 0.0;
    for (int j = 1; j < nser; ++j) {
        double t = 0.0;
        for (int i = 0; i <= j; ++i) {
            if (j == 2 && (i == 1)) continue;  // the (M/2)^2 - w_1^2 part, below
            t += w[i] * w[j - i];
        }
        u[j] = -t;
        if (j == 2) u[j] += (a[1] - eps) * (Me - a[1]);
    }
    ps[0] = s.p0;
    for (int k = 2; k <= nser; ++k) {
        double t = 0.0;
        for (int j = 1; j <= k - 1; ++j) t += u[j] * ps[k - j - 1];
        ps[k - 1] = t / ((gam + k - 1) * (gam + k - 2) - ll + a[0] * a[0]);
    }
    for (int k = 1; k <= nser; ++k) qs[k - 1] = (gam + k - 1) * ps[k - 1];
    s.q0 = qs[0];

    // Outward: points 1..5 from the series, then the predictor-corrector to mtp.
    const double g = h / kPcDivisor;
    History hist;
    for (int i = 1; i <= kStartPoints; ++i) {
        const double ri = r[i - 1];
        double sp = 0.0, sq = 0.0, dq = 0.0;
        for (int k = nser; k >= 1; --k) {
            sp = sp * ri + ps[k - 1];
            sq = sq * ri + qs[k - 1];
            dq = dq * ri + (gam + k - 2) * qs[k - 1];
        }
        const double rg = std::pow(ri, gam);
        P[i - 1] = rg * sp;
        Q[i - 1] = rg * sq / ri;
        hist.fp[i - 1] = g * drt[i - 1] * Q[i - 1];
        hist.fq[i - 1] = g * drt[i - 1] * rg * dq / (ri * ri);
    }
    double pmax = 0.0;
    for (int i = kStartPoints + 1; i <= mtp; ++i) {
        kg_step(P, Q, i - 1, i - 2, g * drt[i - 1], wfun(i), hist);
        pmax = std::fmax(pmax, std::fabs(P[i - 1]));
    }
    qm = Q[mtp - 1];

    // Inner part: the trapezoidal scheme with c = 0, a = (h/2) drt, b = -(h/2) drt W; the
    // coefficients are shared by the sweeps.
    TrapezoidScheme ts(npts + 1, mtp);
    auto row = [&](int k) -> TrapezoidRow {
        const double d = hh * drt[k - 1];
        return {0.0, d, -d * wfun(k)};
    };
    const int ilast = std::min(npts, mtp + kInnerTable - 1);
    ts.form_to(mtp, row);
    const double lambda = std::sqrt(-eps * Me);
    const double qinf = -lambda;
    const double endtol = pmax * endfac;
    const bool fixed_end = s.mtp_mode >= 1;
    const int ilim = fixed_end ? std::min(np, ilast) : ilast;
    const double pmtp = P[mtp - 1];
    const double qout = qm;
    const int kcor = std::min(npts - mtp - 3, std::min(npts - mtp, kInnerTable) - 1);
    int nend = ilim;
    int nclear = npts;  // points beyond N that may still hold something
    int ncor_hi = 0;    // highest correction entry formed so far
    for (int sweep = 1; sweep <= kDefcorSweeps; ++sweep) {
        double Xi = pmtp;
        int i = mtp;
        while (i < ilim) {
            ts.form_to(i + 1, row);
            const int k = i - mtp;  // table entry k + 1
            const bool stop = ts.step(P, Q, i, Xi, epc[k], eqc[k], !fixed_end, endtol);
            ++i;
            if (stop) break;
        }
        nend = i;
        ts.back_substitute(P, Q, nend, Xi, qinf);
        P[mtp - 1] = pmtp;
        if (nclear > nend) {
            std::fill(P + nend, P + nclear, 0.0);
            std::fill(Q + nend, Q + nclear, 0.0);
        }
        nclear = nend;
        if (sweep == kDefcorSweeps) break;
        const double qin = Q[mtp - 1];
        Q[mtp - 1] = 0.5 * (qin + qout);
        // Beyond N + 2 the six points are all zero: the entries there stay at their trapezoidal
        // values (and those formed by an earlier, longer sweep are formed again).
        const int khi = std::min(kcor, std::max(nend + 2 - mtp + 1, ncor_hi));
        ncor_hi = std::max(ncor_hi, nend + 2 - mtp + 1);
        add_corrections(epc, eqc, epd, eqd, P + (mtp - 1), Q + (mtp - 1), khi);
        Q[mtp - 1] = qin;
    }
    np = nend % 2 == 0 ? nend - 1 : nend;
}

namespace {

// Shared body of SKG3BH and SKG3BI.  bh: the starting-orbital form (prints its energy line,
// tolerance tol_e); otherwise the SCF form (tolerance 0.01 tol_e, anorm returned).
void kg_solve(bool bh, int n, int kappa, double& en, double gam, int& np_out, double& anorm,
              int& mtp_out) {
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int npts = grid_param.npts;
    const double alpha = s.alpha;
    const double m = nucleus_param.redm_ex;
    if (!start_solve(m, n, kappa, gam, en, npts)) return;
    const double e_restart = en;
    if (bh && s.nodes_req % 2 == 0) s.p0 = -s.p0;
    const double tol = bh ? s.tol_e : 0.01 * s.tol_e;
    // vnuc(r) = sum_k ser_vnuc(k) r^(k-2) for every nuclear model (entry 1 is 0 for an
    // extended nucleus), so its series always has the leading power -1.
    constexpr double gv = -1.0;
    int np = np_out;
    double* P = R.p.data();
    double* Q = R.q.data();

    while (Mod_TracErr.nerr == 0) {
        s.nesnod = 0;
        double qm = 0.0;
        if (s.nodes_req != -1) {
            do {
                std::fill_n(R.ep.data(), npts, 0.0);
                std::fill_n(R.eq.data(), npts, 0.0);
                if (!start_node_pass(en, P, Q, npts)) return;
                SKG3NM(R.p, R.q, R.v, S.ser_p, S.ser_q, S.ser_v, qm, np);
                int flag = 0;
                SATNOD(R.p, np, s.mtp, en, flag);
                if (Mod_TracErr.nerr != 0) return;
            } while (s.nodes != s.nodes_req);
        }
        const int mtp = s.mtp;
        const double J = qm - Q[mtp - 1];
        std::fill_n(Q, npts, 0.0);
        S.ser_q.fill(0.0);
        const double N = SDIIN2(R.p, S.ser_p, R.q, S.ser_q, gam, np, 0, mtp);
        for (int i = 0; i < np; ++i) R.ep.data()[i] = P[i] * P[i];
        for (int k = 1; k <= nser; ++k) S.ser_ep(k) = PC1111(S.ser_p.data(), S.ser_p.data(), k);
        const double iv =
            SDIIC2(R.ep, S.ser_ep, R.vnuc, nucleus_param.ser_vnuc, 2.0 * gam, gv, np, 0, mtp);
        const double den = 2.0 * alpha * alpha * (iv - (m / (alpha * alpha) + en) * N);
        const double de = -J * P[mtp - 1] / den;
        const double B = 1.0 / std::sqrt(N);
        if (bh) {
            unit6_line((fmt::ListLine() << "skg3bh:vare = " << de / en << "Norm:" << B
                                        << "evari = " << den)
                           .str());
        } else {
            anorm = B;
        }
        if (std::fabs(de / en) <= tol) {
            en += de;
            for (int k = 1; k <= nser; ++k) S.ser_p(k) *= B;
            for (int i = 0; i < np; ++i) P[i] *= B;
            std::fill(P + np, P + npts, 0.0);
            std::fill(Q + np, Q + npts, 0.0);
            np_out = np;
            mtp_out = mtp;
            return;
        }
        s.p0 *= B;
        s.q0 = 0.0;
        double step = de;
        SATENE(en, step);
        if (s.isecant > 0) {
            en = e_restart;
            Mod_TracErr.nerr = 0;
        }
    }
}

}  // namespace

void SKG3BH(int n, int kappa, int idiff, double& en, double gam, int& np) {
    NameGuard guard("skg3bh");
    solver_state.isingle = 0;
    solver_state.meth = 0;
    if (idiff != kExoticSet) {
        WR_ERI(true, true, "idiff", idiff, " Spin 0 particles should always be exotic!");
        return;
    }
    double anorm = 0.0;
    int mtp = 0;
    kg_solve(true, n, kappa, en, gam, np, anorm, mtp);
}

void SKG3BI(double& en, double gam, double& p0, double& q0, int n, int kappa, int& np,
            double& anorm, int& mtp) {
    NameGuard guard("skg3bi");
    solver_state_t& s = solver_state;
    s.p0 = p0;
    s.q0 = q0;
    s.mtp = mtp;
    int np_local = np, mtp_local = mtp;
    double en_local = en;
    kg_solve(false, n, kappa, en_local, gam, np_local, anorm, mtp_local);
    en = en_local;
    if (Mod_TracErr.nerr == 0) {
        p0 = s.p0;
        q0 = s.q0;
        np = np_local;
        mtp = mtp_local;
    }
}

}  // namespace krv
