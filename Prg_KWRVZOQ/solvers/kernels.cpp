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

constexpr int kInfMargin = 10;   // practical infinity at least this far above mtp
constexpr double kInfBarrier = 2000.0;  // (v - eps) r^2 M at the practical infinity
constexpr double kAinfDefault = 1.0e-8; // inward amplitude relative to the outward P(mtp)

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
        epd[i - 1] = -trapezoid(P, drt, i, hh);
        eqd[i - 1] = trapezoid(Q, drt, i, hh);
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

    // The trapezoidal scheme on [mtp, N] with c = kappa / r, a = M + eps - v, b = eps - v (each
    // times h/2 drt).
    TrapezoidScheme ts(maxuse + 1, mtp);
    auto row = [&](int k) -> TrapezoidRow {
        const double d = hh * drt[k - 1];
        return {d * e.kappa / r[k - 1], d * (Me - vv[k - 1]), d * (e.eps - vv[k - 1])};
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
        ts.form_to(mtp, row);
        while (i < ilim) {
            if (sweep == 1 && src_hi < i + 1 && i + 1 < maxuse) {
                source_integrals(i + 1);
                src_hi = i + 1;
            }
            ts.form_to(i + 1, row);
            const bool stop = ts.step(P, Q, i, Xi, epc[i - 1], eqc[i - 1], !fixed_end, endtol);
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
        ts.back_substitute(P, Q, nend, Xi, qinf);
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
        add_corrections(epc + (lo - 1), eqc + (lo - 1), epd + (lo - 1), eqd + (lo - 1),
                        P + (lo - 1), Q + (lo - 1), hi - lo + 1);
        Q[mtp - 1] = qin;
    }
    // The elimination's W_i of the points it reached, for the callers.
    std::copy(ts.W() + (mtp - 1), ts.W() + ts.formed_to(), W + (mtp - 1));
    np = nend % 2 == 0 ? nend - 1 : nend;
}

}  // namespace krv
