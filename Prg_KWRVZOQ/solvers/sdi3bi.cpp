// The SCF forms of the bound Dirac solver: the equation of one orbital with its exchange and
// off-diagonal sources `ep`, `eq`, solved to a converged energy by one of five methods (SDI3BI)
// or advanced by one matching-and-norm step (SDS3BI).  Both integrate with SDI3NM.
#include <algorithm>
#include <cmath>

#include "Prg_GenUtils/fortran_format.h"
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

namespace {

constexpr int kMatchPasses = 40;        // amplitude passes of the single-step form
constexpr double kMatchTight = 1e-9;   // |J/qm| that counts as matched
constexpr double kMaxStep = 0.2;        // largest |dE/E| of one single step

// What the five methods and the single-step form share within one call.
struct Scf {
    double gam;
    double p0s, q0s;  // origin start of the kernel calls
    double qm = 0.0, hqm = 0.0, sqm = 0.0;
    int np = 0;
};

// Set-up shared by SDI3BI and SDS3BI.  Returns false when SATPOT gave up.
bool setup(Scf& c, double& en, double gam, double& p0, double& q0, int n, int kappa, int idiff) {
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int maxuse = grid_param.maxuse;
    const double alpha = s.alpha;
    c.gam = gam;
    if (!start_solve(particle_mass(idiff), n, kappa, gam, en, maxuse)) return false;
    const double az = alpha * s.zsolv;
    const double ratio = kappa < 1 ? az / (kappa - gam) : (kappa + gam) / az;
    if (p0 < 0.0) p0 = -p0;
    if (ratio * q0 < 0.0) q0 = -q0;
    if (S.ser_v(1) < 0.0) q0 = ratio * p0;
    c.p0s = p0;
    c.q0s = q0;
    if (s.meth == 0) {
        std::fill_n(R.ep.data(), maxuse, 0.0);
        std::fill_n(R.eq.data(), maxuse, 0.0);
        S.ser_ep.fill(0.0);
        S.ser_eq.fill(0.0);
    }
    return true;
}

// Mode of the next particular integration: the requested one, or the caller's matching point.
void particular_mode(int mtp_arg) {
    solver_state_t& s = solver_state;
    s.mtp_mode = s.mode_req;
    s.mode_req = 0;
    if (mtp_arg > 0) {
        s.mtp = mtp_arg;
        s.mtp_mode = -1;
    }
}

// The equation with its sources, from the origin start p0s, q0s.
void particular(Scf& c, double en) {
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int maxuse = grid_param.maxuse;
    std::copy_n(R.ep.data(), maxuse, R.p.data());
    std::copy_n(R.eq.data(), maxuse, R.q.data());
    s.aener = s.alpha * en;
    s.p0 = c.p0s;
    s.q0 = c.q0s;
    std::copy_n(S.ser_ep.data(), nser, S.ser_p.data());
    std::copy_n(S.ser_eq.data(), nser, S.ser_q.data());
    SDI3NM(R.p, R.q, S.ser_p, S.ser_q, c.qm, c.np);
}

// The homogeneous equation with the same start, into hp, hq.
void homogeneous(Scf& c) {
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int maxuse = grid_param.maxuse;
    std::fill_n(R.hp.data(), maxuse, 0.0);
    std::fill_n(R.hq.data(), maxuse, 0.0);
    S.ser_hp.fill(0.0);
    S.ser_hq.fill(0.0);
    s.p0 = c.p0s;
    s.q0 = c.q0s;
    SDI3NM(R.hp, R.hq, S.ser_hp, S.ser_hq, c.hqm, c.np);
}

// Sources alpha P, alpha Q of the energy derivative of the solution in p, q, into the arrays x,
// y (the one of P, the one of Q) with their series; beyond np they are cleared, so that nothing
// left there by other users of the work vectors acts as a source.
void derivative_sources(FArray<double, 1>& x, FArray<double, 1>& xs, FArray<double, 1>& y,
                        FArray<double, 1>& ys, int np) {
    const double alpha = solver_state.alpha;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int maxuse = grid_param.maxuse;
    const double* P = R.p.data();
    const double* Q = R.q.data();
    double* X = x.data();
    double* Y = y.data();
    const int n = std::min(np, maxuse);
    for (int i = 0; i < n; ++i) {
        X[i] = alpha * P[i];
        Y[i] = alpha * Q[i];
    }
    std::fill(X + n, X + maxuse, 0.0);
    std::fill(Y + n, Y + maxuse, 0.0);
    xs(1) = ys(1) = 0.0;
    for (int k = 2; k <= nser; ++k) {
        xs(k) = alpha * S.ser_p(k - 1);
        ys(k) = alpha * S.ser_q(k - 1);
    }
    solver_state.p0 = S.ser_p(1);
    solver_state.q0 = S.ser_q(1);
}

// p += a x, q += a y on 1..np and in the series.
void add_solution(double a, const FArray<double, 1>& x, const FArray<double, 1>& xs,
                  const FArray<double, 1>& y, const FArray<double, 1>& ys, int np) {
    double* P = Mod_RadMesh.p.data();
    double* Q = Mod_RadMesh.q.data();
    const double* X = x.data();
    const double* Y = y.data();
    for (int i = 0; i < np; ++i) {
        P[i] += a * X[i];
        Q[i] += a * Y[i];
    }
    for (int k = 1; k <= nser; ++k) {
        origin_series.ser_p(k) += a * xs(k);
        origin_series.ser_q(k) += a * ys(k);
    }
}

// x += a h on 1..np and in the series.
void add_to(FArray<double, 1>& x, FArray<double, 1>& xs, FArray<double, 1>& y,
            FArray<double, 1>& ys, double a, const FArray<double, 1>& h,
            const FArray<double, 1>& hs, const FArray<double, 1>& g,
            const FArray<double, 1>& gs, int np) {
    double* X = x.data();
    double* Y = y.data();
    const double* H = h.data();
    const double* G = g.data();
    for (int i = 0; i < np; ++i) {
        X[i] += a * H[i];
        Y[i] += a * G[i];
    }
    for (int k = 1; k <= nser; ++k) {
        xs(k) += a * hs(k);
        ys(k) += a * gs(k);
    }
}

void clear_beyond(int np) {
    const int maxuse = grid_param.maxuse;
    if (np >= maxuse) return;
    std::fill(Mod_RadMesh.p.data() + np, Mod_RadMesh.p.data() + maxuse, 0.0);
    std::fill(Mod_RadMesh.q.data() + np, Mod_RadMesh.q.data() + maxuse, 0.0);
}

double norm_split(const Scf& c, int mtp) {
    const origin_series_t& S = origin_series;
    return SDIIN2(Mod_RadMesh.p, S.ser_p, Mod_RadMesh.q, S.ser_q, c.gam, c.np, 0, mtp);
}

double overlap_split(const Scf& c, const FArray<double, 1>& x, const FArray<double, 1>& xs,
                     const FArray<double, 1>& y, const FArray<double, 1>& ys, int mtp) {
    const origin_series_t& S = origin_series;
    return SDIIN4(Mod_RadMesh.p, S.ser_p, Mod_RadMesh.q, S.ser_q, x, xs, y, ys, c.gam, c.gam,
                  c.np, c.np, 0, mtp);
}

}  // namespace

void SDI3BI(double& en, double gam, double& p0, double& q0, int n, int kappa, int idiff, int& np,
            double& anorm, int& mtp) {
    NameGuard guard("sdi3bi");
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const double alpha = s.alpha;
    const double e_restart = en;
    Scf c;
    c.np = np;
    if (!setup(c, en, gam, p0, q0, n, kappa, idiff)) return;
    const int meth = s.meth;
    double* P = R.p.data();
    double* Q = R.q.data();
    double de = 0.0;

    auto converged = [&]() {
        if (std::fabs(de / en) > s.tol_e) return false;
        en += de;
        if (meth == 0) {
            for (int k = 1; k <= nser; ++k) {
                S.ser_p(k) *= anorm;
                S.ser_q(k) *= anorm;
            }
            for (int i = 0; i < c.np; ++i) {
                P[i] *= anorm;
                Q[i] *= anorm;
            }
        }
        clear_beyond(c.np);
        mtp = s.mtp;
        np = c.np;
        return true;
    };
    auto energy_step = [&]() {
        SATENE(en, de);
        if (s.isecant > 0) {
            en = e_restart;
            Mod_TracErr.nerr = 0;
        }
    };

    while (Mod_TracErr.nerr == 0) {
        int flag = 0;
        s.nesnod = 0;
        if (meth <= 2) {
            do {
                particular_mode(mtp);
                if (!bound_energy(en)) return;
                particular(c, en);
                SATNOD(R.p, c.np, s.mtp, en, flag);
                if (Mod_TracErr.nerr != 0) return;
            } while (s.nodes != s.nodes_req);
            const int m = s.mtp;
            const double qi = Q[m - 1];
            Q[m - 1] = 0.5 * (qi + c.qm);
            const double N = SDIIN2(R.p, S.ser_p, R.q, S.ser_q, gam, c.np, 0, 0);
            if (meth < 2) {
                de = (c.qm - qi) * P[m - 1] / (alpha * N);
            } else {
                // Newton step on the Q jump: the energy derivative is integrated from a zero
                // leading coefficient, so that no part of the homogeneous solution enters
                // its jump (with the orbital's own amplitude there the jump of a 2s orbital
                // has the wrong sign and the energy runs away), and the step takes the
                // whole jump qm - Qi, not its mean half.
                derivative_sources(R.sp, S.ser_sp, R.sq, S.ser_sq, c.np);
                s.p0 = s.q0 = 0.0;
                SDI3NM(R.sp, R.sq, S.ser_sp, S.ser_sq, c.sqm, c.np);
                de = (c.qm - qi) / (R.sq(m) - c.sqm);
            }
            anorm = 1.0 / std::sqrt(N);
            if (converged()) return;
            energy_step();
            continue;
        }

        const double hd = grid_param.hmesh / 3.0;
        do {
            particular_mode(mtp);
            if (!bound_energy(en)) return;
            particular(c, en);
            s.mtp_mode = 1;
            homogeneous(c);
            const int m = s.mtp;
            const double qi = Q[m - 1];
            if (meth == 3) {
                derivative_sources(R.sp, S.ser_sp, R.sq, S.ser_sq, c.np);
                R.sq(m) = 0.5 * (alpha * c.qm + alpha * qi);
                SDI3NM(R.sp, R.sq, S.ser_sp, S.ser_sq, c.sqm, c.np);
                const double N = norm_split(c, m);
                const double os = overlap_split(c, R.sp, S.ser_sp, R.sq, S.ser_sq, m);
                const double oh = overlap_split(c, R.hp, S.ser_hp, R.hq, S.ser_hq, m);
                const double si = R.sq(m), hi = R.hq(m);
                const double d = R.drt(m) * hd;
                const double d0 = 1.0 - ((c.qm * c.qm - qi * qi) * d + N);
                const double ds = 2.0 * ((c.qm * c.sqm - qi * si) * d + os);
                const double dh = 2.0 * ((c.qm * c.hqm - qi * hi) * d + oh);
                const double J = c.qm - qi, js = c.sqm - si, jh = c.hqm - hi;
                const double det = js * dh - jh * ds;
                de = -(J * dh + d0 * jh) / det;
                const double a = (js * d0 + J * ds) / det;
                add_solution(de, R.sp, S.ser_sp, R.sq, S.ser_sq, c.np);
                add_solution(a, R.hp, S.ser_hp, R.hq, S.ser_hq, c.np);
            } else {
                const double hden = c.hqm - R.hq(m);
                const double cc = (qi - c.qm) / hden;
                add_solution(cc, R.hp, S.ser_hp, R.hq, S.ser_hq, c.np);
                derivative_sources(R.sp, S.ser_sp, R.sq, S.ser_sq, c.np);
                SDI3NM(R.sp, R.sq, S.ser_sp, S.ser_sq, c.sqm, c.np);
                const double c2 = (R.sq(m) - c.sqm) / hden;
                {
                    double* X = R.sp.data();
                    double* Y = R.sq.data();
                    const double* H = R.hp.data();
                    const double* G = R.hq.data();
                    for (int i = 0; i < c.np; ++i) {
                        X[i] += c2 * H[i];
                        Y[i] += c2 * G[i];
                    }
                    for (int k = 1; k <= nser; ++k) {
                        S.ser_sp(k) += c2 * S.ser_hp(k);
                        S.ser_sq(k) += c2 * S.ser_hq(k);
                    }
                }
                const double N = norm_split(c, m);
                const double o = overlap_split(c, R.sp, S.ser_sp, R.sq, S.ser_sq, m);
                const double ns =
                    SDIIN2(R.sp, S.ser_sp, R.sq, S.ser_sq, c.gam, c.np, 0, m);
                const double disc = o * o + ns * (1.0 - N);
                if (disc < 0.0) {
                    WR_ERM(false, true, "In sdi3bi determinant is negative for method 4");
                    return;
                }
                const double sq_disc = std::sqrt(disc);
                const double x1 = (sq_disc - o) / ns, x2 = -(sq_disc + o) / ns;
                double x = std::fabs(x1) < std::fabs(x2) ? x1 : x2;
                const double other = x == x1 ? x2 : x1;
                auto keeps_sign = [&](double xx) { return xx * (1.0 + cc + c2) + (1.0 + cc) >= 0.0; };
                if (!keeps_sign(x)) {
                    x = other;
                    if (!keeps_sign(x)) {
                        WR_ERM(true, true, "No solution without changing sign of slope at origin");
                        return;
                    }
                }
                add_solution(x, R.sp, S.ser_sp, R.sq, S.ser_sq, c.np);
                de = x * o / (x * ns + o);
            }
            SATNOD(R.p, c.np, s.mtp, en, flag);
            if (Mod_TracErr.nerr != 0) return;
        } while (s.nodes != s.nodes_req);
        const double N = norm_split(c, s.mtp);
        anorm = 1.0 / std::sqrt(N);
        if (converged()) return;
        energy_step();
        if (meth == 3) {
            c.p0s = anorm * S.ser_p(1);
            c.q0s = anorm * S.ser_q(1);
        }
    }
}

void SDS3BI(double& en, double gam, double& p0, double& q0, int n, int kappa, int idiff, int& np,
            double& anorm, int& mtp) {
    solver_state_t& s = solver_state;
    Mod_RadMesh_t& R = Mod_RadMesh;
    origin_series_t& S = origin_series;
    Scf c;
    c.np = np;
    if (!setup(c, en, gam, p0, q0, n, kappa, idiff)) return;
    double* Q = R.q.data();

    s.mtp_mode = s.mode_req;
    s.nesnod = 0;
    s.mode_req = 0;
    if (mtp > 0) {
        s.mtp = mtp;
        s.mtp_mode = -1;
    }
    // The particular solution is linear in the origin amplitude: adding c times the homogeneous
    // solution closes the Q jump, so the next pass is continuous to rounding.  (Half of c would
    // leave the solution with up to 1 % of qm as jump, and an energy far from the root, where
    // the continuous solution changes the sign of the origin amplitude, would never match.)
    bool matched = false;
    bool far = false;
    double mismatch = 0.0;
    for (int pass = 1; pass <= kMatchPasses; ++pass) {
        if (!bound_energy(en)) return;
        particular(c, en);
        s.mtp_mode = 1;
        homogeneous(c);
        const int m = s.mtp;
        const double J = Q[m - 1] - c.qm;
        mismatch = c.qm != 0.0 ? std::fabs(J / c.qm) : std::fabs(J);
        if (c.qm != 0.0 && mismatch <= kMatchTight) {
            matched = true;
            break;
        }
        const double hden = c.hqm - R.hq(m);
        const double cc = hden != 0.0 ? J / hden : 0.0;
        if (cc <= -1.0) {
            far = true;
            break;
        }
        c.p0s += cc * S.ser_hp(1);
        c.q0s += cc * S.ser_hq(1);
    }
    if (far) {
        // Too far from the root for one step: the full solver with node counting finds the
        // energy and the solution of this iteration.
        const int keep = s.isingle;
        s.isingle = 0;
        SDI3BI(en, gam, p0, q0, n, kappa, idiff, np, anorm, mtp);
        s.isingle = keep;
        return;
    }
    if (!matched)
        unit6_line((fmt::ListLine() << "SDS3BI: no amplitude match after 40 passes, |J/qm| ="
                                    << mismatch)
                       .str());

    const int m = s.mtp;
    // Energy derivative of the continuous solution: the derivative equation from a zero leading
    // coefficient, plus the multiple of the homogeneous solution (left in hp, hq by the last
    // pass) that keeps it continuous.  Its overlap with the solution is half of dN/dE, so the
    // step below is a Newton step on the norm condition.  (Integrated from the orbital's own
    // amplitude the derivative carries the solution itself, its overlap is close to N and the
    // step has nothing to do with dN/dE.)
    derivative_sources(R.sp, S.ser_sp, R.sq, S.ser_sq, c.np);
    s.p0 = s.q0 = 0.0;
    SDI3NM(R.sp, R.sq, S.ser_sp, S.ser_sq, c.sqm, c.np);
    {
        const double hj = c.hqm - R.hq(m);
        const double a = hj != 0.0 ? (R.sq(m) - c.sqm) / hj : 0.0;
        add_to(R.sp, S.ser_sp, R.sq, S.ser_sq, a, R.hp, S.ser_hp, R.hq, S.ser_hq, c.np);
    }
    const double o = overlap_split(c, R.sp, S.ser_sp, R.sq, S.ser_sq, m);
    const double N = norm_split(c, m);
    double de = 0.0;
    if (o != 0.0) {
        de = (1.0 - N) / (2.0 * o);
        if (std::fabs(de / en) > kMaxStep) de = de > 0.0 ? -kMaxStep * en : kMaxStep * en;
    } else {
        unit6_line(" SDS3BI: O = 0, no energy step");
    }
    en += de;
    anorm = 1.0 / std::sqrt(N);
    clear_beyond(c.np);
    mtp = m;
    np = c.np;
}

}  // namespace krv
