#pragma once
// Building blocks shared by the Dirac and Klein-Gordon kernels: the origin series of the
// solution, the five-step Adams predictor-corrector step, the outward integration from the
// series, the matching point and the inner trapezoidal scheme with deferred correction.  Arrays
// are passed by the address of their element (1): x[i - 1] is point i.
#include <algorithm>
#include <cmath>

#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv::solver_detail {

// Predictor weights (times 720, oldest history point first), corrector weights of the five
// history points (the oldest is 251 - 237.5) and of the predicted point.
constexpr double kPred1 = 251.0, kPred2 = -1274.0, kPred3 = 2616.0, kPred4 = -2774.0,
                 kPred5 = 1901.0;
constexpr double kCorr1 = 13.5, kCorr2 = -86.5, kCorr3 = 241.0, kCorr4 = -399.0, kCorr5 = 713.5;
constexpr double kCorrNew = 237.5;
constexpr double kPcDivisor = 720.0;
constexpr int kStartPoints = 5;

constexpr int kMtpLow = 31;             // lowest matching point
constexpr int kMtpMargin = 20;          // matching point at least this far below the last point
constexpr double kEndRule = 2.74e-10;   // end of the inner solution: |P| below this Pmax / M
constexpr int kDefcorSweeps = 5;

// The matching point: i within [kMtpLow, hi], made odd.
inline int clip_odd(int i, int hi) {
    i = std::min(std::max(i, kMtpLow), hi);
    if (i % 2 == 0) ++i;
    return i;
}

// Predicted value from y and the history f (oldest first), and the history part of the
// corrected value.
inline double predict(double y, const double* f) {
    return y + kPred1 * f[0] + kPred2 * f[1] + kPred3 * f[2] + kPred4 * f[3] + kPred5 * f[4];
}
inline double correct(double y, const double* f) {
    return y + kCorr1 * f[0] + kCorr2 * f[1] + kCorr3 * f[2] + kCorr4 * f[3] + kCorr5 * f[4];
}

// Parameters of the Dirac equation being integrated:
//   dP/dr = -(kappa/r) P + (M + eps - v) Q + s_P,   dQ/dr = (kappa/r) Q - (eps - v) P - s_Q.
struct DiracEq {
    double eps;    // alpha E
    double M;      // 2 m / alpha
    double kappa;  // as a real number
    double gam;    // leading power of the origin series
};

// The last five values of g drt (dP/dr, dQ/dr), oldest first.
struct History {
    double fp[5];
    double fq[5];
    void push(double a, double b) {
        for (int k = 0; k < 4; ++k) {
            fp[k] = fp[k + 1];
            fq[k] = fq[k + 1];
        }
        fp[4] = a;
        fq[4] = b;
    }
};

// Origin series of the solution: on entry entries 2..10 of ps hold the series of s_Q and those
// of qs the series of s_P (entry k multiplies r^(gam+k-2)); on return ps, qs are the series of
// P, Q with leading coefficients p0, q0.  a is the potential series, r v = sum a_k r^(k-1).
inline void dirac_series(double* ps, double* qs, const double* a, const DiracEq& e, double p0,
                         double q0) {
    ps[0] = p0;
    qs[0] = q0;
    const double a1 = a[0];
    for (int k = 2; k <= nser; ++k) {
        const double j = k - 1;
        double A = (e.M + e.eps) * qs[k - 2] + qs[k - 1];
        double B = e.eps * ps[k - 2] + ps[k - 1];
        for (int l = 2; l <= k; ++l) {
            A -= a[l - 1] * qs[k - l];
            B -= a[l - 1] * ps[k - l];
        }
        const double gpk = e.gam + e.kappa + j, gmk = e.gam - e.kappa + j;
        const double D = gpk * gmk + a1 * a1;
        ps[k - 1] = (gmk * A + a1 * B) / D;
        qs[k - 1] = (a1 * A - gpk * B) / D;
    }
}

// Value and r-derivative of a series solution r^gam sum_k c_k r^(k-1) at r.
inline void series_value(const double* c, double gam, double r, double& f, double& df) {
    double s = 0.0, ds = 0.0;
    for (int k = nser; k >= 1; --k) {
        s = s * r + c[k - 1];
        ds = ds * r + (gam + k - 1) * c[k - 1];
    }
    const double rg = std::pow(r, gam);
    f = rg * s;
    df = rg * ds / r;
}

// One predictor-corrector step to point i (0-based index ii) from the previous point (index
// iprev), g = +-h/720; sp_i, sq_i the sources at the new point, vi the potential there.
inline void pc_step(double* P, double* Q, int ii, int iprev, double gd, double ck, double am,
                    double bm, double sp_i, double sq_i, History& h) {
    const double pstar = predict(P[iprev], h.fp);
    const double qstar = predict(Q[iprev], h.fq);
    const double pn = correct(P[iprev], h.fp) + kCorrNew * gd * (am * qstar - ck * pstar + sp_i);
    const double qn = correct(Q[iprev], h.fq) + kCorrNew * gd * (ck * qstar - bm * pstar - sq_i);
    P[ii] = pn;
    Q[ii] = qn;
    h.push(gd * (am * qn - ck * pn + sp_i), gd * (ck * qn - bm * pn - sq_i));
}

// Outward integration: points 1..5 from the series ps, qs (already built), then the
// predictor-corrector from point 6 to iend.  s_P(i) is read from sP, s_Q(i) from sQ before the
// point is written (they may be Q and P themselves).  Returns the largest |P| of points 6..iend.
inline double outward(double* P, double* Q, const double* sP, const double* sQ, const double* v,
                      const double* r, const double* drt, double hstep, const DiracEq& e,
                      const double* ps, const double* qs, int iend, History& hist) {
    const double g = hstep / kPcDivisor;
    for (int i = 1; i <= kStartPoints; ++i) {
        double pv, dp, qv, dq;
        series_value(ps, e.gam, r[i - 1], pv, dp);
        series_value(qs, e.gam, r[i - 1], qv, dq);
        P[i - 1] = pv;
        Q[i - 1] = qv;
        hist.fp[i - 1] = g * drt[i - 1] * dp;
        hist.fq[i - 1] = g * drt[i - 1] * dq;
    }
    const double Me = e.M + e.eps;
    double pmax = 0.0;
    for (int i = kStartPoints + 1; i <= iend; ++i) {
        const int ii = i - 1;
        const double sp_i = sP[ii], sq_i = sQ[ii];
        pc_step(P, Q, ii, ii - 1, g * drt[ii], e.kappa / r[ii], Me - v[ii], e.eps - v[ii], sp_i,
                sq_i, hist);
        pmax = std::fmax(pmax, std::fabs(P[ii]));
    }
    return pmax;
}

}  // namespace krv::solver_detail

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"

namespace krv::solver_detail {

constexpr int kExoticSet = -99;  // orbital-set index of an exotic-particle orbital

// Reduced mass of the particle solved for: the exotic particle's for idiff = -99.
inline double particle_mass(int idiff) {
    return idiff == kExoticSet ? nucleus_param.redm_ex : nucleus_param.redm_el;
}

// A bound-state kernel call needs alpha E < 0 (the decay constant is undefined otherwise): a
// counted report instead, so that no NaN reaches the caller's arrays.
inline bool bound_energy(double en) {
    if (solver_state.alpha * en < 0.0) return true;
    WR_ERD(false, true, "en", en, "Energy is practically zero");
    return false;
}

// Constants of the equation of a particle of reduced mass m, the potential as alpha v in q
// (points 1..npoints) and the start energy checked against it (SATPOT).  False when SATPOT
// gave up.
inline bool start_solve(double m, int n, int kappa, double gam, double& en, int npoints) {
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    const double alpha = s.alpha;
    s.twomc = 2.0 * m / alpha;
    s.gam = gam;
    s.vkappa = kappa;
    for (int i = 1; i <= npoints; ++i) R.q(i) = R.v(i) / alpha;
    SATPOT(R.q, m, en, n, kappa, s.imin_pot);
    return Mod_TracErr.nerr == 0;
}

// Set-up of one kernel call of a node search at energy en: the matching-point mode asked for,
// P, Q (npts points) and their series cleared, alpha E set.  False (reported) when en is no
// bound energy.
inline bool start_node_pass(double en, double* P, double* Q, int npts) {
    solver_state_t& s = solver_state;
    s.mtp_mode = -s.mode_req;
    s.mode_req = 0;
    std::fill_n(P, npts, 0.0);
    std::fill_n(Q, npts, 0.0);
    origin_series.ser_p.fill(0.0);
    origin_series.ser_q.fill(0.0);
    if (!bound_energy(en)) return false;
    s.aener = s.alpha * en;
    return true;
}

// Trapezoidal integral of f drt over the t interval [i, i+1], hh = h/2.
inline double trapezoid(const double* f, const double* drt, int i, double hh) {
    return hh * (f[i - 1] * drt[i - 1] + f[i] * drt[i]);
}

// Deferred-correction terms of n intervals from the six points around each: entry j of epc,
// eqc is that of epd, eqd plus the correction from Q, P at the points j - 2 .. j + 3.
inline void add_corrections(double* epc, double* eqc, const double* epd, const double* eqd,
                            const double* P, const double* Q, int n) {
    for (int j = 0; j < n; ++j) {
        const double* Qm = Q + j;
        const double* Pm = P + j;
        epc[j] = epd[j] + (40.0 * (Qm[1] - Qm[0]) + 15.0 * (Qm[-1] - Qm[2]) +
                           (Qm[3] - Qm[-2])) / 120.0;
        eqc[j] = eqd[j] + (40.0 * (Pm[1] - Pm[0]) + 15.0 * (Pm[-1] - Pm[2]) +
                           (Pm[3] - Pm[-2])) / 120.0;
    }
}

// Coefficients of the trapezoidal scheme at one point (c, a, b times h/2 drt).
struct TrapezoidRow {
    double c, a, b;
};

// The trapezoidal scheme on [mtp, N] with P(mtp) fixed and Q_N = qinf P_N:
//   (1 + c_{i+1}) P_{i+1} - a_{i+1} Q_{i+1} = (1 - c_i) P_i + a_i Q_i + eq_i
//   (1 - c_{i+1}) Q_{i+1} + b_{i+1} P_{i+1} = (1 + c_i) Q_i - b_i P_i + ep_i
// eliminated forward as P_i = B_i (X_i - D_i Q_i), X_i kept in P(i) and Y_i in Q(i).  The
// elimination tables (solver_scratch, by point) are formed as far as they are asked for.
class TrapezoidScheme {
public:
    TrapezoidScheme(int size, int mtp) : mtp_(mtp), hi_(mtp - 1) {
        solver_scratch_t& sc = solver_scratch;
        sc.size_to(size);
        B_ = sc.B.data();
        D_ = sc.D.data();
        W_ = sc.W.data();
        g_ = sc.g.data();
        F_ = sc.F.data();
        E_ = sc.E.data();
        H_ = sc.H.data();
    }

    // The tables up to point n; row(k) gives the coefficients of point k.
    template <class Row>
    void form_to(int n, const Row& row) {
        while (hi_ < n) {
            const int k = ++hi_;
            const TrapezoidRow t = row(k);
            double Bk = 1.0, Dk = 0.0;
            if (k > mtp_) {
                const double Wp = W_[k - 2];
                Bk = 1.0 / (1.0 + t.c - t.b * Wp);
                Dk = (t.c - 1.0) * Wp - t.a;
            }
            const double gk = 1.0 / (1.0 + t.c + t.b * Bk * Dk);
            B_[k - 1] = Bk;
            D_[k - 1] = Dk;
            g_[k - 1] = gk;
            const double Wk = ((t.c - 1.0) * Bk * Dk + t.a) * gk;
            W_[k - 1] = Wk;
            // The recurrences folded so that each step of the forward and the backward pass
            // depends on the previous one through a single multiply-add.
            F_[k - 1] = Bk * (Wk * t.b - t.c + 1.0);
            E_[k - 1] = t.b * Bk;
            if (k > mtp_) H_[k - 1] = (1.0 - t.c - t.b * Bk * Dk) * g_[k - 2];
        }
    }
    int formed_to() const { return hi_; }
    const double* W() const { return W_; }

    // One forward step from point i with X = X_i and the interval's sources ep, eq: Y_i into
    // Q(i), X_{i+1} into P(i+1) and X.  With end_rule, true when |P| at both points, estimated
    // as |B_i X_i| + |B_{i+1} X_{i+1}|, is at most tol.
    bool step(double* P, double* Q, int i, double& X, double ep, double eq, bool end_rule,
              double tol) const {
        const double BX = B_[i - 1] * X;
        Q[i - 1] = ep - E_[i - 1] * X;
        const double Xn = (eq - W_[i - 1] * ep) + F_[i - 1] * X;
        P[i] = Xn;
        X = Xn;
        return end_rule && std::fabs(BX) + std::fabs(B_[i] * Xn) <= tol;
    }

    // Back substitution from point n (X = X_n): P and Q on mtp + 1 .. n, Q(mtp) the inward value.
    void back_substitute(double* P, double* Q, int n, double X, double qinf) const {
        double Qk = qinf * X / (1.0 / B_[n - 1] + qinf * D_[n - 1]);
        for (int k = n; k > mtp_; --k) {
            const double Xk = P[k - 1];
            P[k - 1] = B_[k - 1] * (Xk - D_[k - 1] * Qk);
            Q[k - 1] = Qk;
            Qk = H_[k - 1] * Qk + (E_[k - 1] * Xk - Q[k - 2]) * g_[k - 2];
        }
        Q[mtp_ - 1] = Qk;
    }

private:
    int mtp_;
    int hi_;  // tables formed on mtp..hi_
    double *B_, *D_, *W_, *g_, *F_, *E_, *H_;
};

}  // namespace krv::solver_detail
