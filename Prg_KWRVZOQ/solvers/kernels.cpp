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

// The highest point i of top..3 where test(i) holds (0 if none).  Blocks of points are tested
// without a branch per point, so that the scan vectorises.
template <class Test>
int last_point_where(int top, const Test& test) {
    constexpr int kBlock = 16;
    for (int hi = top; hi >= 3; hi -= kBlock) {
        const int lo = std::max(3, hi - kBlock + 1);
        int any = 0;
        for (int i = lo; i <= hi; ++i) any |= test(i) ? 1 : 0;
        if (any == 0) continue;
        for (int i = hi; i >= lo; --i)
            if (test(i)) return i;
    }
    return 0;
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
        // The classical turning point, kappa (kappa + 1) / (M r^2) + v < eps, multiplied out.
        const double kk = e.kappa * (e.kappa + 1.0) / e.M;
        const int m = last_point_where(npts, [&](int i) {
            const double ri = r[i - 1];
            return kk + (vv[i - 1] - e.eps) * ri * ri < 0.0;
        });
        s.mtp = clip_odd(m > 0 ? m : s.imin_pot, npts - kMtpMargin);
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
        // [kappa (kappa + 1) + (b r + 1/4) / (b r + 1)^2] / (M r^2) + v < eps, multiplied out.
        const double kk = e.kappa * (e.kappa + 1.0);
        const int m = last_point_where(maxuse, [&](int i) {
            const double ri = r[i - 1];
            const double br1 = b * ri + 1.0;
            return (kk + (vv[i - 1] - e.eps) * e.M * ri * ri) * br1 * br1 + (br1 - 0.75) < 0.0;
        });
        s.mtp = clip_odd(m > 0 ? m : s.imin_pot, maxuse - kMtpMargin);
    }
    const int mtp = s.mtp;

    // Trapezoidal integrals of the sources (s_Q in P, s_P in Q) over the t interval [i, i+1].
    // Only the intervals from mtp on enter the inner scheme; they are formed while the sources
    // are still in place (point mtp before the outward pass overwrites it, the others one step
    // ahead of the elimination, a margin beyond the end after the first sweep).
    auto source_integrals = [&](int i) {
        epd[i - 1] = -hh * (P[i - 1] * drt[i - 1] + P[i] * drt[i]);
        eqd[i - 1] = hh * (Q[i - 1] * drt[i - 1] + Q[i] * drt[i]);
        epc[i - 1] = epd[i - 1];
        eqc[i - 1] = eqd[i - 1];
    };
    auto no_source = [&](int i) { epd[i - 1] = eqd[i - 1] = epc[i - 1] = eqc[i - 1] = 0.0; };
    int src_hi = mtp;  // source integrals formed on mtp..src_hi
    if (mtp < maxuse) source_integrals(mtp);
    else no_source(mtp);

    dirac_series(ser_p.data(), ser_q.data(), origin_series.ser_v.data(), e, s.p0, s.q0);
    History hist;
    const double pmax = outward(P, Q, Q, P, vv, r, drt, h, e, ser_p.data(), ser_q.data(), mtp, hist);
    qm = Q[mtp - 1];

    // Trapezoidal scheme on [mtp, N] with P(mtp) fixed and Q_N = qinf P_N:
    //   (1 + c_{i+1}) P_{i+1} - a_{i+1} Q_{i+1} = (1 - c_i) P_i + a_i Q_i + eqc(i)
    //   (1 - c_{i+1}) Q_{i+1} + b_{i+1} P_{i+1} = (1 + c_i) Q_i - b_i P_i + epc(i)
    // eliminated forward as P_i = B_i (X_i - D_i Q_i), X_i kept in P(i) and Y_i in Q(i).
    solver_scratch_t& sc = solver_scratch;
    sc.size_to(maxuse + 1);
    double* BB = sc.B.data();
    double* DD = sc.D.data();
    double* WW = sc.W.data();
    double* G = sc.g.data();
    double* FF = sc.F.data();
    double* EE = sc.E.data();
    double* HH = sc.H.data();
    int coef_hi = mtp - 1;  // coefficients formed on mtp..coef_hi
    auto coefficients_to = [&](int n) {
        while (coef_hi < n) {
            const int k = ++coef_hi;
            const double d = hh * drt[k - 1];
            const double c = d * e.kappa / r[k - 1];
            const double a = d * (Me - vv[k - 1]);
            const double bb = d * (e.eps - vv[k - 1]);
            double Bk = 1.0, Dk = 0.0;
            if (k > mtp) {
                const double Wp = WW[k - 2];
                Bk = 1.0 / (1.0 + c - bb * Wp);
                Dk = (c - 1.0) * Wp - a;
            }
            const double gk = 1.0 / (1.0 + c + bb * Bk * Dk);
            BB[k - 1] = Bk;
            DD[k - 1] = Dk;
            G[k - 1] = gk;
            const double Wk = ((c - 1.0) * Bk * Dk + a) * gk;
            WW[k - 1] = Wk;
            W[k - 1] = Wk;
            // The recurrences folded so that each step of the forward and the backward pass
            // depends on the previous one through a single multiply-add.
            FF[k - 1] = Bk * (Wk * bb - c + 1.0);
            EE[k - 1] = bb * Bk;
            if (k > mtp) HH[k - 1] = (1.0 - c - bb * Bk * Dk) * G[k - 2];
        }
    };

    const double qinf = -std::sqrt(-e.eps * Me) / Me;
    const double endtol = pmax * kEndRule / e.M;
    const bool fixed_end = s.mtp_mode >= 1;
    const int sweeps = s.ino_defcor != 0 ? 1 : kDefcorSweeps;
    const double pmtp = P[mtp - 1];
    const double qout = qm;
    constexpr int kSourceMargin = 64;  // source intervals kept beyond the first sweep's end
    int nend = fixed_end ? np : maxuse;
    int nclear = maxuse;  // points beyond N that may still hold something
    int ncor_hi = 0;      // highest correction entry formed so far
    for (int sweep = 1; sweep <= sweeps; ++sweep) {
        double Xi = pmtp;
        P[mtp - 1] = pmtp;
        int i = mtp;
        const int ilim = fixed_end ? std::min(np, maxuse)
                                   : (sweep == 1 ? maxuse : std::min(maxuse, src_hi + 1));
        coefficients_to(mtp);
        while (i < ilim) {
            if (sweep == 1 && src_hi < i + 1 && i + 1 < maxuse) {
                source_integrals(i + 1);
                src_hi = i + 1;
            }
            coefficients_to(i + 1);
            const double BX = BB[i - 1] * Xi;
            Q[i - 1] = epc[i - 1] - EE[i - 1] * Xi;
            const double Xn = (eqc[i - 1] - WW[i - 1] * epc[i - 1]) + FF[i - 1] * Xi;
            P[i] = Xn;
            const bool stop = !fixed_end && std::fabs(BX) + std::fabs(BB[i] * Xn) <= endtol;
            Xi = Xn;
            ++i;
            if (stop) break;
        }
        nend = i;
        if (sweep == 1) {
            // Sources a margin beyond the end, before they are cleared.
            const int hi = std::min(maxuse - 1, nend + kSourceMargin);
            for (int k = src_hi + 1; k <= hi; ++k) source_integrals(k);
            src_hi = std::max(src_hi, hi);
            if (src_hi + 1 == maxuse) {
                no_source(maxuse);
                src_hi = maxuse;
            }
        }
        // Back substitution from N.
        double Qk = qinf * Xi / (1.0 / BB[nend - 1] + qinf * DD[nend - 1]);
        for (int k = nend; k > mtp; --k) {
            const double Xk = P[k - 1];
            P[k - 1] = BB[k - 1] * (Xk - DD[k - 1] * Qk);
            Q[k - 1] = Qk;
            Qk = HH[k - 1] * Qk + (EE[k - 1] * Xk - Q[k - 2]) * G[k - 2];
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
        const int hi = std::min({maxuse - 3, std::max(nend + 2, ncor_hi), src_hi});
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
