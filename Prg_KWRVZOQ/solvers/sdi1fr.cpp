// Continuum Dirac solver: the outward solution at a positive energy on the grid and, on request,
// its asymptotic normalisation, found by following the wave beyond the grid on a sliding window
// of npts points (the potential there from the caller's tail series free_tail) until two
// successive extrema of P give the same WKB amplitude.
#include <cmath>
#include <optional>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/solvers/dirac_steps.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "Prg_MathTRX/hartree_yz.h"

namespace krv {

using namespace solver_detail;

namespace {

constexpr int kNewtonMax = 30;
constexpr int kMaxWindows = 50;
constexpr int kMaxStepFactor = 5;
constexpr double kAccNorm = 1.0e-6;
constexpr double kStepWave = 0.1;     // window step limit 0.1 / k ...
constexpr double kStepMax = 0.05;     // ... at most 0.05 ...
constexpr double kStepLocal = static_cast<double>(0.01f);  // ... and 0.01 / local k

// The tail potential W(r) = sum_k c_k r^-k and its two derivative sums at u = 1/r.
double tail(double u) {
    double s = 0.0;
    for (int k = nser; k >= 1; --k) s = (s + free_tail.c[k]) * u;
    return s;
}

// Solves b x + ln(x / r1) = t for x by Newton's method from x (in/out), d the previous dr/dt
// (in/out: dr/dt at the solution).  False when it does not converge.
bool mesh_point(double t, double b, double r1, double tol, double& x, double& d) {
    for (int it = 1; it <= kNewtonMax; ++it) {
        const double dx = (t - b * x - std::log(x / r1)) * d;
        x += dx;
        d = x / (b * x + 1.0);
        if (std::fabs(dx / x) < tol) return true;
    }
    return false;
}

}  // namespace

void SDI1FR(int kappa, double e, double gamma, int np, double p0, double q0, bool ihom, bool inorm,
            double& factor, bool idbg) {
    INI_PREDCOR01();
    int level = 0;
    std::optional<NameGuard> guard;  // registered only on request
    if (idbg) guard.emplace("sdi1fr", level);
    else Mod_TracErr.idebug = 0;
    Mod_TracErr.nerr = 0;
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int npts = grid_param.npts;
    const double h = grid_param.hmesh, b = grid_param.bmesh, tmesh = grid_param.tmesh;
    const double alpha = s.alpha;

    s.twomc = 2.0 * nucleus_param.redm_el / alpha;
    s.gam = gamma;
    s.vkappa = kappa;
    s.aener = alpha * e;
    const double az = alpha * s.zsolv;
    const double ratio = kappa < 0 ? az / (kappa - gamma) : (kappa + gamma) / az;
    const bool point = S.ser_v(1) < 0.0;
    if (ihom) {
        p0 = 1.0;
        q0 = ratio;
        std::fill_n(R.ep.data(), np, 0.0);
        std::fill_n(R.eq.data(), np, 0.0);
        S.ser_ep.fill(0.0);
        S.ser_eq.fill(0.0);
    } else {
        p0 = std::fabs(p0);
        if (q0 * ratio < 0.0) q0 = -q0;
        if (point) q0 = ratio * p0;
    }
    if (!point) {
        if (kappa < 0) q0 = 0.0;
        else p0 = 0.0;
    }
    s.p0 = p0;
    s.q0 = q0;

    // Outward on the grid with the sources from their own arrays.
    const DiracEq eq{s.aener, s.twomc, static_cast<double>(kappa), gamma};
    double* P = R.p.data();
    double* Q = R.q.data();
    for (int k = 2; k <= nser; ++k) {
        S.ser_p(k) = S.ser_ep(k);
        S.ser_q(k) = S.ser_eq(k);
    }
    dirac_series(S.ser_p.data(), S.ser_q.data(), S.ser_v.data(), eq, p0, q0);
    History hist;
    outward(P, Q, R.eq.data(), R.ep.data(), R.v.data(), R.r.data(), R.drt.data(), h, eq,
            S.ser_p.data(), S.ser_q.data(), np, hist);
    if (!inorm) {
        factor = 1.0;
        return;
    }

    // Window arrays: r', dr'/dt, W, P, Q.
    double* wr = R.hp.data();
    double* wd = R.hq.data();
    double* ww = R.work.data();
    double* wp = R.sp.data();
    double* wq = R.sq.data();
    const double r1 = R.r(1);
    const double t0 = b * r1;
    const double Me = s.twomc + s.aener;
    const double kk = kappa * (kappa + 1.0);

    // Trial extension for the choice of the window step.
    double step = std::fmin(kStepWave / std::sqrt(2.0 * e), kStepMax);
    {
        double x = R.r(np), d = R.drt(np);
        for (int j = 2; j <= npts; ++j) {
            if (!mesh_point(t0 + h * (np + j - 1), b, r1, tmesh, x, d)) {
                WR_ERD(true, true, "tmesh", tmesh, "Accuracy problem in building tabulation grid at #1");
                break;
            }
            const double T = e - tail(1.0 / x) / alpha - kk / (x * x);
            if (T > 0.0) step = std::fmin(step, kStepLocal / std::sqrt(2.0 * T));
        }
    }
    int nstep = 1;
    if (step > h) nstep = std::min(static_cast<int>(step / h), kMaxStepFactor);
    const double hw = nstep * h;
    if (level >= 3)
        listing(" Mesh was " + fmt::ES(h, 16, 8) + fmt::X(5) +
                "its value in asymptotic region is set to " + fmt::ES(hw, 16, 8));

    // Window start: the last five positions take grid points np - 4n .. np.
    const double gw = hw / kPcDivisor;
    for (int k = 0; k < kStartPoints; ++k) {
        const int j = npts - kStartPoints + 1 + k;
        const int i = np - (kStartPoints - 1 - k) * nstep;
        wr[j - 1] = R.r(i);
        wd[j - 1] = R.drt(i);
        ww[j - 1] = R.v(i);
        wp[j - 1] = P[i - 1];
        wq[j - 1] = Q[i - 1];
        const double gd = gw * R.drt(i), ck = kappa / R.r(i);
        hist.fp[k] = gd * ((Me - R.v(i)) * Q[i - 1] - ck * P[i - 1] + R.eq(i));
        hist.fq[k] = gd * (ck * Q[i - 1] - (s.aener - R.v(i)) * P[i - 1] - R.ep(i));
    }

    const int m = npts - kStartPoints;
    double a_cur = 0.0, a_prev = 0.0, accuracy = 0.0;
    bool done = false;
    const double tnp = t0 + h * (np - 1);
    for (int pass = 0; pass < kMaxWindows && !done; ++pass) {
        for (int k = 0; k < kStartPoints; ++k) {
            wr[k] = wr[m + k];
            wd[k] = wd[m + k];
            ww[k] = ww[m + k];
            wp[k] = wp[m + k];
            wq[k] = wq[m + k];
        }
        double x = wr[kStartPoints - 1], d = wd[kStartPoints - 1];
        for (int j = kStartPoints + 1; j <= npts; ++j) {
            if (!mesh_point(tnp + hw * (pass * m + j - kStartPoints), b, r1, tmesh, x, d)) {
                WR_ERD(true, true, "tmesh", tmesh, "Accuracy problem in building tabulation grid at #2");
                break;
            }
            wr[j - 1] = x;
            wd[j - 1] = d;
            ww[j - 1] = tail(1.0 / x);
        }
        for (int j = kStartPoints + 1; j <= npts; ++j) {
            const int ii = j - 1;
            pc_step(wp, wq, ii, ii - 1, gw * wd[ii], kappa / wr[ii], Me - ww[ii],
                    s.aener - ww[ii], 0.0, 0.0, hist);
        }

        // Extrema of P, from the far end down: sign changes of dP/dr.
        auto dsign = [&](int i) {
            return (Me - ww[i - 1]) * wq[i - 1] - kappa * wp[i - 1] / wr[i - 1];
        };
        int found = 0;
        for (int i = m - 1; i >= 2 && found < 2; --i) {
            if (dsign(i) * dsign(i + 1) >= 0.0) continue;
            // Vertices of the parabolas through i-1, i, i+1 and through i, i+1, i+2.
            double xv[2], yv[2];
            for (int f = 0; f < 2; ++f) {
                const int c = i + f;  // middle point
                const double x1 = wr[c - 2], x2 = wr[c - 1], x3 = wr[c];
                const double y1 = wp[c - 2], y2 = wp[c - 1], y3 = wp[c];
                const double d1 = (y2 - y1) / (x2 - x1), d2 = (y3 - y2) / (x3 - x2);
                const double a2 = (d2 - d1) / (x3 - x1);  // curvature coefficient
                const double a1 = d1 - a2 * (x1 + x2);
                const double xm = -a1 / (2.0 * a2);
                xv[f] = xm;
                yv[f] = y2 + (xm - x2) * (d1 + a2 * (xm - x1));
            }
            const double rm = 0.5 * (xv[0] + xv[1]);
            const double pmv = 0.5 * (yv[0] + yv[1]);
            const double u = 1.0 / rm;
            double W = 0.0, W1 = 0.0, W2 = 0.0, uk = 1.0;
            for (int k = 1; k <= nser; ++k) {
                uk *= u;
                W += free_tail.c[k] * uk;
                W1 += k * free_tail.c[k] * uk * u;
                W2 -= k * (k + 1.0) * free_tail.c[k] * uk * u * u;
            }
            const double Ar = Me - W;
            const double K2 = W2 / (2.0 * Ar) + (s.aener - W) * Ar - kk * u * u -
                              0.75 * (W1 / Ar) * (W1 / Ar) - kappa * W1 / (Ar * rm);
            const double amp = std::fabs(pmv) * std::sqrt(s.twomc * std::sqrt(K2) / Ar);
            a_prev = a_cur;
            a_cur = amp;
            ++found;
        }
        if (found == 0) {
            WR_ERI(true, true, "imaxwp", 0, "No extremum in the integration range");
            break;
        }
        factor = 1.0 / a_cur;
        accuracy = std::fabs((a_prev - a_cur) / a_cur);
        if (level >= 2)
            listing(" Values of 2 successive extrema (pmax 2 & 1) & accuracy=" +
                    fmt::ES(a_prev, 15, 7) + fmt::ES(a_cur, 15, 7) + fmt::ES(accuracy, 15, 7));
        done = accuracy <= kAccNorm;
    }
    // Also when the amplitude overflowed to NaN, which no comparison lets through.
    if (!done)
        WR_ERD(true, true, "acc_norm", accuracy, "Accuracy not reached for free wave normalization");
    if (level >= 1) listing(" Correction to free-wave norm is " + fmt::ES(factor, 16, 8));
    if (ihom) {
        for (int i = 0; i < np; ++i) {
            P[i] *= factor;
            Q[i] *= factor;
        }
        for (int k = 1; k <= nser; ++k) {
            S.ser_p(k) *= factor;
            S.ser_q(k) *= factor;
        }
    }
}

}  // namespace krv
