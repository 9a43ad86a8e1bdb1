#pragma once
// Building blocks shared by the Dirac kernels: the origin series of the solution, the five-step
// Adams predictor-corrector step and the outward integration from the series.  Arrays are
// passed by the address of their element (1): x[i - 1] is point i.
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
    const double* fp = h.fp;
    const double* fq = h.fq;
    const double pstar = P[iprev] + kPred1 * fp[0] + kPred2 * fp[1] + kPred3 * fp[2] +
                         kPred4 * fp[3] + kPred5 * fp[4];
    const double qstar = Q[iprev] + kPred1 * fq[0] + kPred2 * fq[1] + kPred3 * fq[2] +
                         kPred4 * fq[3] + kPred5 * fq[4];
    const double pn = P[iprev] + kCorr1 * fp[0] + kCorr2 * fp[1] + kCorr3 * fp[2] +
                      kCorr4 * fp[3] + kCorr5 * fp[4] +
                      kCorrNew * gd * (am * qstar - ck * pstar + sp_i);
    const double qn = Q[iprev] + kCorr1 * fq[0] + kCorr2 * fq[1] + kCorr3 * fq[2] +
                      kCorr4 * fq[3] + kCorr5 * fq[4] +
                      kCorrNew * gd * (ck * qstar - bm * pstar - sq_i);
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
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"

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

}  // namespace krv::solver_detail
