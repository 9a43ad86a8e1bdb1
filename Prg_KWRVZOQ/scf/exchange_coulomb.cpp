// Coulomb exchange terms of every orbital: the average-level G^k exchange between pairs of
// orbitals, the extra R^k entries and the extra one-electron entries of the energy expression;
// then the magnetic and retardation parts, with the CPU and call accounting of the three.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Prg_GenUtils/timers.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "Prg_KWRVZOQ/scf/exchange_accumulate.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"
#include "Prg_MathTRX/grid_calculus.h"

namespace krv {

using namespace scf_detail;

namespace {

// Average exchange: g^k_ab Y^k_ab P_b / q_a into orbital a and the mirror term into b.
void average_exchange(int norb, double xscale) {
    Mod_ScfPot_t& s = Mod_ScfPot;
    const FArray<double, 1>& y = Mod_RadMesh.sp;
    const FArray<double, 1>& ys = origin_series.ser_sp;
    for (int a = 2; a <= norb; ++a) {
        const jjqnum_rec& qa = Mod_deforbit.jjqnum(a);
        const Orb oa = orb(a);
        for (int b = 1; b < a; ++b) {
            const jjqnum_rec& qb = Mod_deforbit.jjqnum(b);
            if (qa.n * qb.n <= 0 || (frozen(a) && frozen(b))) continue;
            const Orb ob = orb(b);
            const int kmax = (qa.jj2 + qb.jj2) / 2;
            const int kmin = std::abs(qa.jj2 - qb.jj2) / 2 + (qa.kappa * qb.kappa < 0 ? 1 : 0);
            for (int k = kmin; k <= kmax; k += 2) {
                const double g = Mod_CofAng.afgk(Mod_CofAng.nplfg(a, b) + k / 2);
                if (std::abs(g) <= kTiny) continue;
                const double ha = weight(g, a, xscale), hb = weight(g, b, xscale);
                if (ha == 0.0 && hb == 0.0) continue;
                YZKRDF(b, a, k, 0);
                const int ma = k + 2 + ob.ak - oa.ak, mb = k + 2 + oa.ak - ob.ak;
                add_term(s.xps.ptr(1, a), s.axps.ptr(1, a), ha, y.data(), ys.data(), ob.p, ob.ap,
                         ob.np, ma);
                add_term(s.xqs.ptr(1, a), s.axqs.ptr(1, a), ha, y.data(), ys.data(), ob.q, ob.aq,
                         ob.np, ma);
                add_term(s.xps.ptr(1, b), s.axps.ptr(1, b), hb, y.data(), ys.data(), oa.p, oa.ap,
                         oa.np, mb);
                add_term(s.xqs.ptr(1, b), s.axqs.ptr(1, b), hb, y.data(), ys.data(), oa.q, oa.aq,
                         oa.np, mb);
            }
        }
    }
}

// One side of an extra R^k entry: the Y^k of the pair (c, d) times the functions of lo into the
// equation of hi and, for hi != lo, times those of hi into the equation of lo.
void rk_side(int lo, int hi, int c, int d, int k, double coef, double xscale) {
    Mod_ScfPot_t& s = Mod_ScfPot;
    const double hhi = weight(coef, hi, xscale);
    const double hlo = hi != lo ? weight(coef, lo, xscale) : 0.0;
    if (hhi == 0.0 && hlo == 0.0) return;
    YZKRDF(c, d, k, 0);
    const double* y = Mod_RadMesh.sp.data();
    const double* ys = origin_series.ser_sp.data();
    const Orb ol = orb(lo), oh = orb(hi);
    const int mh = k + 2 + ol.ak - oh.ak;
    add_term(s.xps.ptr(1, hi), s.axps.ptr(1, hi), -hhi, y, ys, ol.p, ol.ap, ol.np, mh);
    add_term(s.xqs.ptr(1, hi), s.axqs.ptr(1, hi), -hhi, y, ys, ol.q, ol.aq, ol.np, mh);
    if (hi == lo) return;
    const int ml = k + 2 + oh.ak - ol.ak;
    add_term(s.xps.ptr(1, lo), s.axps.ptr(1, lo), -hlo, y, ys, oh.p, oh.ap, oh.np, ml);
    add_term(s.xqs.ptr(1, lo), s.axqs.ptr(1, lo), -hlo, y, ys, oh.q, oh.aq, oh.np, ml);
}

// Extra R^k entries; adjacent entries of one key are summed first.
void extra_rk(double xscale) {
    const int first = cofang_counts.nb_fkgk + 1, last = cofang_counts.nb_twoel;
    auto entry = [xscale](const cofcoul_rec& r, double sum) {
        const int a = r.o1, b = r.o2, c = r.o3, d = r.o4, k = r.k;
        if (frozen(a, b, c, d) || std::abs(sum) <= kTiny) return;
        const int lo = std::min(a, b), hi = std::max(a, b);
        const int lo2 = std::min(c, d), hi2 = std::max(c, d);
        const double first = lo == hi ? sum : 0.5 * sum;
        if (lo2 == lo && hi2 == hi) {
            // Both densities of the integral are the same pair: its derivative is twice that of
            // one side, formed with the one Y^k.
            rk_side(lo, hi, lo2, hi2, k, 2.0 * first, xscale);
            return;
        }
        rk_side(lo, hi, lo2, hi2, k, first, xscale);
        rk_side(lo2, hi2, lo, hi, k, lo2 == hi2 ? sum : 0.5 * sum, xscale);
    };
    for_each_summed(Mod_CofAng.cofcoul, first, last, same_integral, coefficient, entry);
}

// r times the alpha-scaled Dirac operator of the nucleus applied to orbital y, times -h, into
// the equation of orbital x.
void one_electron_side(int x, int y, double h) {
    if (h == 0.0) return;
    Mod_ScfPot_t& s = Mod_ScfPot;
    Mod_RadMesh_t& m = Mod_RadMesh;
    const grid_param_t& g = grid_param;
    const double alpha = solver_state.alpha;
    const jjqnum_rec& qx = Mod_deforbit.jjqnum(x);
    // The rest-mass term carries the particle's reduced mass, as in AMORDF: the term is then the
    // derivative of the one-electron energy the tables report.
    const double two_c = 2.0 * particle_reduced_mass(x) / alpha;
    const wfpq_rec& w = Mod_OrbStore.wfpq(y);
    const int np = w.np;
    const double kap = qx.kappa;
    DERIVA(w.p, w.ap, w.gam, m.sp, m.r, m.drt, g.hmesh, np, g.maxuse, nser, -1, 0);
    DERIVA(w.q, w.aq, w.gam, m.sq, m.r, m.drt, g.hmesh, np, g.maxuse, nser, -1, 0);
    double* xp = s.xps.ptr(1, x);
    double* xq = s.xqs.ptr(1, x);
    const double* r = m.r.data();
    const double* vn = m.vnuc.data();
    const double* dp = m.sp.data();
    const double* dq = m.sq.data();
    const double* P = w.p.data();
    const double* Q = w.q.data();
    for (int n = 0; n < np; ++n) {
        const double av = alpha * vn[n];
        xp[n] -= h * (r[n] * (av * P[n] - dq[n]) + kap * Q[n]);
        xq[n] -= h * (r[n] * ((av - two_c) * Q[n] + dp[n]) + kap * P[n]);
    }
    const FArray<double, 1>& v = nucleus_param.ser_vnuc;
    const double gam = w.gam;
    double* sp = s.axps.ptr(1, x);
    double* sq = s.axqs.ptr(1, x);
    for (int t = 1; t <= nser; ++t) {
        double cp = 0.0, cq = 0.0;
        for (int i = 1; i <= t; ++i) {
            cp += w.ap(i) * v(t + 1 - i);
            cq += w.aq(i) * v(t + 1 - i);
        }
        const double gt = gam + t - 1;
        double tp = (kap - gt) * w.aq(t) + alpha * cp;
        double tq = (kap + gt) * w.ap(t) + alpha * cq;
        if (t > 1) tq -= two_c * w.aq(t - 1);
        sp[t - 1] -= h * tp;
        sq[t - 1] -= h * tq;
    }
}

// Extra one-electron entries; adjacent entries of one orbital pair are summed first.
void extra_one_electron(double xscale) {
    const int first = cofang_counts.nb_twoel + 1, last = cofang_counts.nbint;
    const double alpha = solver_state.alpha;
    auto same_pair = [](const cofcoul_rec& x, const cofcoul_rec& r) {
        return x.o1 == r.o1 && x.o2 == r.o2;
    };
    auto entry = [xscale, alpha](const cofcoul_rec& r, double sum) {
        const int a = r.o1, b = r.o2;
        if ((frozen(a) && frozen(b)) || std::abs(sum) <= kTiny) return;
        const double bw = sum / (2.0 * alpha);
        one_electron_side(a, b, weight(bw, a, xscale));
        one_electron_side(b, a, weight(bw, b, xscale));
    };
    for_each_summed(Mod_CofAng.cofcoul, first, last, same_pair, coefficient, entry);
}

}  // namespace

void POEKRV(double xscale_coul, double xscale_breit, int norb) {
    Mod_ScfPot_t& s = Mod_ScfPot;
    double t0 = 0.0, t1 = 0.0;
    CPUSECON(t0);
    ++s.ncall_coul;
    origin_series.regul_mag = false;
    const int maxuse = grid_param.maxuse;
    for (int i = 1; i <= norb; ++i) {
        std::fill(s.axps.ptr(1, i), s.axps.ptr(1, i) + nser, 0.0);
        std::fill(s.axqs.ptr(1, i), s.axqs.ptr(1, i) + nser, 0.0);
        std::fill(s.xps.ptr(1, i), s.xps.ptr(1, i) + maxuse, 0.0);
        std::fill(s.xqs.ptr(1, i), s.xqs.ptr(1, i) + maxuse, 0.0);
    }
    average_exchange(norb, xscale_coul);
    if (Mod_CofAng.cofcoul.allocated()) {
        extra_rk(xscale_coul);
        extra_one_electron(xscale_coul);
    }
    CPUSECON(t1);
    s.tcpu_coul += t1 - t0;
    t0 = t1;
    POBKRV(xscale_breit, norb);
    CPUSECON(t1);
    s.tcpu_mag += t1 - t0;
    t0 = t1;
    PORKRV(xscale_breit, norb);
    CPUSECON(t1);
    s.tcpu_ret += t1 - t0;
}

}  // namespace krv
