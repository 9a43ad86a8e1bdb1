// The two Dirac integration kernels: outward and inward predictor-corrector (SDI1NM), and
// outward predictor-corrector with the inner part from a trapezoidal scheme refined by deferred
// correction (SDI3NM).
#include <algorithm>
#include <cmath>

#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/solvers/dirac_steps.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "Prg_MathTRX/hartree_yz.h"

namespace krv {

using namespace solver_detail;

namespace {

constexpr int kMtpLow = 31;      // lowest matching point
constexpr int kMtpMargin = 20;   // matching point at least this far below the last point
constexpr int kInfMargin = 10;   // practical infinity at least this far above mtp
constexpr double kInfBarrier = 2000.0;  // (v - eps) r^2 M at the practical infinity
constexpr double kAinfDefault = 1.0e-8; // inward amplitude relative to the outward P(mtp)
constexpr double kEndRule = 2.74e-10;   // end of the inner solution: |P| below this Pmax / M
constexpr int kDefcorSweeps = 5;

int clip_odd(int i, int hi) {
    i = std::min(std::max(i, kMtpLow), hi);
    if (i % 2 == 0) ++i;
    return i;
}

DiracEq current_equation() {
    const solver_state_t& s = solver_state;
    return {s.aener, s.twomc, s.vkappa, s.gam};
}

}  // namespace

void SDI1NM(FArray<double, 1>& p, FArray<double, 1>& q, const FArray<double, 1>& v,
            FArray<double, 1>& ser_p, FArray<double, 1>& ser_q, const FArray<double, 1>& ser_v,
            double& pm, double& qm, double ainf, int& np, int nreq) {
    INI_PREDCOR01();
    solver_state_t& s = solver_state;
    const int npts = grid_param.npts;
    const double h = grid_param.hmesh;
    const double* r = Mod_RadMesh.r.data();
    const double* drt = Mod_RadMesh.drt.data();
    const double* vv = v.data();
    double* P = p.data();
    double* Q = q.data();
    const DiracEq e = current_equation();

    if (s.mtp_mode == 0) {
        const double kk = e.kappa * (e.kappa + 1.0) / e.M;
        int m = s.imin_pot;
        for (int i = npts; i >= 3; --i) {
            const double ri = r[i - 1];
            if (kk / (ri * ri) + vv[i - 1] < e.eps) {
                m = i;
                break;
            }
        }
        s.mtp = clip_odd(m, npts - kMtpMargin);
    }
    const int mtp = s.mtp;
    if (s.mtp_mode <= 0) {
        pm = P[mtp - 1];
        qm = Q[mtp - 1];
    }

    dirac_series(ser_p.data(), ser_q.data(), ser_v.data(), e, s.p0, s.q0);
    History hist;
    outward(P, Q, Q, P, vv, r, drt, h, e, ser_p.data(), ser_q.data(), mtp, hist);
    std::swap(pm, P[mtp - 1]);
    std::swap(qm, Q[mtp - 1]);
    if (s.mtp_mode < 0) s.mtp_mode = -s.mtp_mode;

    if (s.mtp_mode <= 10) {
        np = npts;
        const double barrier = kInfBarrier / e.M;
        while (np > mtp + kInfMargin) {
            const double rn = r[np - 1];
            const bool inside = (vv[np - 1] - e.eps) * rn * rn <= barrier;
            np -= 2;
            if (inside) break;
        }
    }

    // Inward start: the asymptotic form exp(-lambda r) on the last five points.
    const double Me = e.M + e.eps;
    const double lambda = std::sqrt(-e.eps * Me);
    const double qinf = -lambda / Me;
    double amp = ainf != 0.0 ? std::fabs(ainf) : std::fabs(pm) * kAinfDefault;
    if (nreq % 2 == 0) amp = -amp;
    const double g = -h / kPcDivisor;
    const double rnp = r[np - 1];
    for (int k = 0; k < kStartPoints; ++k) {
        const int i = np - k;
        const double pv = amp * std::exp(-lambda * (r[i - 1] - rnp));
        P[i - 1] = pv;
        Q[i - 1] = qinf * pv;
        const double f = lambda * (h / kPcDivisor) * drt[i - 1] * pv;
        hist.fp[k] = f;
        hist.fq[k] = qinf * f;
    }
    for (int i = np - kStartPoints; i >= mtp; --i) {
        const int ii = i - 1;
        const double sp_i = Q[ii], sq_i = P[ii];
        pc_step(P, Q, ii, ii + 1, g * drt[ii], e.kappa / r[ii], Me - vv[ii], e.eps - vv[ii],
                sp_i, sq_i, hist);
    }
}

void SDI3NM(FArray<double, 1>& p, FArray<double, 1>& q, FArray<double, 1>& ser_p,
            FArray<double, 1>& ser_q, double& qm, int& np) {
    INI_PREDCOR01();
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    const int maxuse = grid_param.maxuse;
    const double h = grid_param.hmesh;
    const double b = grid_param.bmesh;
    const double* r = R.r.data();
    const double* drt = R.drt.data();
    const double* vv = R.v.data();
    double* P = p.data();
    double* Q = q.data();
    double* W = R.work.data();
    double* epd = R.ep_def.data();
    double* eqd = R.eq_def.data();
    double* epc = R.epc.data();
    double* eqc = R.eqc.data();
    const DiracEq e = current_equation();
    const double Me = e.M + e.eps;
    const double hh = 0.5 * h;

    if (s.mtp_mode == 0) {
        const double kk = e.kappa * (e.kappa + 1.0) / e.M;
        int m = s.imin_pot;
        for (int i = maxuse; i >= 3; --i) {
            const double ri = r[i - 1];
            const double br = b * ri;
            const double veff = (kk + (br + 0.25) / ((br + 1.0) * (br + 1.0) * e.M)) / (ri * ri);
            if (veff + vv[i - 1] < e.eps) {
                m = i;
                break;
            }
        }
        s.mtp = clip_odd(m, maxuse - kMtpMargin);
    }
    const int mtp = s.mtp;

    // Trapezoidal integrals of the sources over each t interval (s_Q in P, s_P in Q).
    for (int i = 1; i < maxuse; ++i) {
        epd[i - 1] = -hh * (P[i - 1] * drt[i - 1] + P[i] * drt[i]);
        eqd[i - 1] = hh * (Q[i - 1] * drt[i - 1] + Q[i] * drt[i]);
    }
    epd[maxuse - 1] = eqd[maxuse - 1] = 0.0;

    dirac_series(ser_p.data(), ser_q.data(), origin_series.ser_v.data(), e, s.p0, s.q0);
    History hist;
    const double pmax = outward(P, Q, Q, P, vv, r, drt, h, e, ser_p.data(), ser_q.data(), mtp, hist);
    qm = Q[mtp - 1];
    std::copy_n(epd, maxuse, epc);
    std::copy_n(eqd, maxuse, eqc);

    // Trapezoidal scheme on [mtp, N] with P(mtp) fixed and Q_N = qinf P_N.  Elimination:
    // P_i = B_i (X_i - D_i Q_i); X_i is kept in P(i), Y_i in Q(i), W_i in work(i).  The
    // coefficients B, D, W do not depend on the sources; they are rebuilt on the way back.
    const double qinf = -std::sqrt(-e.eps * Me) / Me;
    const double endtol = pmax * kEndRule / e.M;
    const bool fixed_end = s.mtp_mode >= 1;
    const int sweeps = s.ino_defcor != 0 ? 1 : kDefcorSweeps;
    const double pmtp = P[mtp - 1];
    const double qout = qm;
    int nend = fixed_end ? np : maxuse;
    int nclear = maxuse;  // points beyond N that still hold something
    int ncor_hi = 0;      // highest correction entry formed so far
    auto coef = [&](int i, double& c, double& a, double& bb) {
        const double d = hh * drt[i - 1];
        c = d * e.kappa / r[i - 1];
        a = d * (Me - vv[i - 1]);
        bb = d * (e.eps - vv[i - 1]);
    };
    for (int sweep = 1; sweep <= sweeps; ++sweep) {
        double Bi = 1.0, Di = 0.0, Xi = pmtp;
        double ci, ai, bi;
        coef(mtp, ci, ai, bi);
        P[mtp - 1] = pmtp;
        int i = mtp;
        const int ilim = fixed_end ? np : maxuse;
        while (i < ilim) {
            const double Yi = epc[i - 1] - bi * Bi * Xi;
            const double Wi = ((ci - 1.0) * Bi * Di + ai) / (bi * Bi * Di + 1.0 + ci);
            const double Xn = eqc[i - 1] - (ci - 1.0) * Bi * Xi - Wi * Yi;
            Q[i - 1] = Yi;
            W[i - 1] = Wi;
            double cn, an, bn;
            coef(i + 1, cn, an, bn);
            const double Bn = 1.0 / (1.0 + cn - bn * Wi);
            const double Dn = (cn - 1.0) * Wi - an;
            P[i] = Xn;
            const bool stop = !fixed_end && std::fabs(Bi * Xi) + std::fabs(Bn * Xn) <= endtol;
            Bi = Bn;
            Di = Dn;
            Xi = Xn;
            ci = cn;
            ai = an;
            bi = bn;
            ++i;
            if (stop) break;
        }
        nend = i;
        // Back substitution from N.
        double Qk = qinf * Xi / (1.0 / Bi + qinf * Di);
        double Bk = Bi, Dk = Di, ck = ci, bk = bi;
        for (int k = nend; k > mtp; --k) {
            const double Pk = Bk * (P[k - 1] - Dk * Qk);
            P[k - 1] = Pk;
            Q[k - 1] = Qk;
            // Coefficients of point k-1 and the divisor of its second equation.
            double cm, am, bm;
            coef(k - 1, cm, am, bm);
            double Bm, Dm;
            if (k - 1 == mtp) {
                Bm = 1.0;
                Dm = 0.0;
            } else {
                const double Wmm = W[k - 3];
                Bm = 1.0 / (1.0 + cm - bm * Wmm);
                Dm = (cm - 1.0) * Wmm - am;
            }
            const double Ym = Q[k - 2];
            Qk = ((1.0 - ck) * Qk + bk * Pk - Ym) / (1.0 + cm + bm * Bm * Dm);
            Bk = Bm;
            Dk = Dm;
            ck = cm;
            bk = bm;
        }
        Q[mtp - 1] = Qk;
        P[mtp - 1] = pmtp;
        if (sweeps == 1) break;

        // Clear beyond N and form the deferred-correction terms from the current solution.
        for (int k = nend + 1; k <= std::min(nclear, maxuse); ++k) P[k - 1] = Q[k - 1] = 0.0;
        nclear = nend;
        if (sweep == sweeps) break;
        const double qin = Q[mtp - 1];
        Q[mtp - 1] = 0.5 * (qin + qout);
        const int lo = std::max(3, mtp);
        const int hi = std::min(maxuse - 3, std::max(nend + 2, ncor_hi));
        ncor_hi = std::max(ncor_hi, nend + 2);
        for (int k = lo; k <= hi; ++k) {
            const double* Qm = Q + (k - 1);
            const double* Pm = P + (k - 1);
            epc[k - 1] = epd[k - 1] + (40.0 * (Qm[1] - Qm[0]) + 15.0 * (Qm[-1] - Qm[2]) +
                                       (Qm[3] - Qm[-2])) / 120.0;
            eqc[k - 1] = eqd[k - 1] + (40.0 * (Pm[1] - Pm[0]) + 15.0 * (Pm[-1] - Pm[2]) +
                                       (Pm[3] - Pm[-2])) / 120.0;
        }
        Q[mtp - 1] = qin;
    }
    np = nend % 2 == 0 ? nend - 1 : nend;
}

}  // namespace krv
