// Slater, magnetic and retarded radial integrals.
#include "Prg_KWRVZOQ/radial/slater_integrals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Prg_GenUtils/reversed_products.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_MathTRX/bessel_gamma.h"

namespace krv {
namespace {

constexpr double kStaticOmega = omega_static;
constexpr double kZeroExponent = 1.0e-40; // series terms with a smaller exponent are skipped

using RVec = FArray<double, 1>;

double double_factorial(int n) {  // n!! for odd n >= -1
    double f = 1.0;
    for (int m = n; m > 1; m -= 2) f *= m;
    return f;
}

// Series of j_k(omega r) in r (leading power k): odd positions only.
void bessel_j_series(RVec& s, int k, double omega) {
    s.fill(0.0);
    double c = std::pow(omega, k) / double_factorial(2 * k + 1);
    s(1) = c;
    for (int m = 1; m <= 4; ++m) {
        c *= -(omega * omega / 2.0) / (m * (2.0 * k + 2.0 * m + 1.0));
        s(2 * m + 1) = c;
    }
}

// Series of scale * (-y_k(omega r)) in r (leading power -(k + 1)).
void bessel_y_series(RVec& s, int k, double omega, double scale) {
    s.fill(0.0);
    double c = scale * double_factorial(2 * k - 1) / std::pow(omega, k + 1);
    s(1) = c;
    for (int m = 1; m <= 4; ++m) {
        c *= -(omega * omega / 2.0) / (m * (2.0 * m - 1.0 - 2.0 * k));
        s(2 * m + 1) = c;
    }
}

// j_order(omega r) into jv and scale * (-y_order(omega r)) into yv on points 1..n.
void bessel_on_grid(RVec& jv, RVec& yv, int order, double omega, double scale, int n) {
    for (int t = 1; t <= n; ++t) {
        double jn = 0.0, yn = 0.0;
        BESSJY(order, omega * Mod_RadMesh.r(t), jn, yn);
        jv(t) = jn;
        yv(t) = scale * yn;
    }
}

// Integral from 0 to r(1) and to r(2) of the product of two series (leading powers summing to
// gam - 1 + lead), term by term with exponents e = lead + gam + m - 1 ... as given by first.
struct SeriesEnds {
    double at1 = 0.0, at2 = 0.0;
};
SeriesEnds series_integral(const RVec& a, const RVec& b, double first_exponent) {
    SeriesEnds s;
    const double r1 = Mod_RadMesh.r(1), r2 = Mod_RadMesh.r(2);
    for (int m = 1; m <= nser; ++m) {
        const double c = PC1111(a.data(), b.data(), m);
        const double e = first_exponent + (m - 1);
        if (std::abs(e) < kZeroExponent || c == 0.0) continue;
        s.at1 += c * std::pow(r1, e) / e;
        s.at2 += c * std::pow(r2, e) / e;
    }
    return s;
}

// Running outward integral of rho * f on the t grid (series start at points 1, 2), held on
// 1..n'+1 and constant beyond, up to npoints.
void outward(std::vector<double>& z, const RVec& rho, const RVec& f, const SeriesEnds& start,
             int nprime, int npoints) {
    const double h = grid_param.hmesh;
    const RVec& drt = Mod_RadMesh.drt;
    auto g = [&](int t) { return rho(t) * f(t) * drt(t); };
    z.assign(static_cast<std::size_t>(std::max(npoints, nprime + 2)) + 1, 0.0);
    z[1] = start.at1;
    z[2] = start.at2;
    for (int t = 3; t <= nprime + 1; ++t)
        z[static_cast<std::size_t>(t)] = z[static_cast<std::size_t>(t - 1)] +
                                         (13.0 * h / 24.0) * (g(t) + g(t - 1)) -
                                         (h / 24.0) * (g(t + 1) + g(t - 2));
    for (std::size_t t = static_cast<std::size_t>(nprime) + 2; t < z.size(); ++t)
        z[t] = z[static_cast<std::size_t>(nprime) + 1];
}

}  // namespace

double RKIRDF(int i, int j, int k, int l, int kk) {
    if (i > 0 && j > 0) YZKRDF(i, j, kk, 0);
    if (k > 0 && l > 0) return DSORDF(k, l, -1, -1, kk + 1);
    return 0.0;
}

double RKIMAG(int i, int j, int k, int l, int kk, int mode) {
    origin_series.regul_mag = scf_control.lmag_opt;
    if (i > 0 && j > 0) YZKRDF(i, j, kk, mode == 0 ? 1 : mode);
    double result = 0.0;
    if (k > 0 && l > 0) {
        // Z^k starts one power above its density (gam_sq, raised by kk when regularised);
        // Y^k at r^(kk+1).
        const double w = mode < 0 ? origin_series.gam_sq + 1.0 : kk + 1.0;
        result = DSORDF(k, l, -1, -2, w);
    }
    origin_series.regul_mag = false;
    return result;
}

void YZKRET(int i, int j, int kk, int mode, int nmax, double omega) {
    Mod_RadMesh_t& m = Mod_RadMesh;
    origin_series_t& s = origin_series;
    const int maxuse = grid_param.maxuse;
    // 1. Pair density into sp / ser_sp.
    int ni = 0, nj = 0;
    double gi = 0.0, gj = 0.0;
    WAVRDF(m.p, s.ser_p, m.q, s.ser_q, ni, nj, gi, gj, i, j);
    const double gam = gi + gj;
    if (mode == 0 && i == j) {
        for (int t = 1; t <= grid_param.npts; ++t) m.sp(t) = m.p(t) * m.p(t) + m.q(t) * m.q(t);
        for (int c = 1; c <= nser; ++c)
            s.ser_sp(c) = PC1111(s.ser_p.data(), s.ser_p.data(), c) +
                          PC1111(s.ser_q.data(), s.ser_q.data(), c);
    } else if (mode == 0) {
        int n2 = 0, n3 = 0;
        double g2 = 0.0, g3 = 0.0;
        WAVRDF(m.hp, s.ser_hp, m.hq, s.ser_hq, n2, n3, g2, g3, j, i);
        for (int t = 1; t <= grid_param.npts; ++t) m.sp(t) = m.p(t) * m.hp(t) + m.q(t) * m.hq(t);
        for (int c = 1; c <= nser; ++c)
            s.ser_sp(c) = PC1111(s.ser_p.data(), s.ser_hp.data(), c) +
                          PC1111(s.ser_q.data(), s.ser_hq.data(), c);
    } else {
        for (int t = 1; t <= grid_param.npts; ++t) m.sp(t) = m.p(t) * m.q(t);
        for (int c = 1; c <= nser; ++c) s.ser_sp(c) = PC1111(s.ser_p.data(), s.ser_q.data(), c);
    }
    // 2. Points of the density and of the factors.
    const int nprime = std::min({ni, nj, maxuse - 2});
    m.sp(nprime + 1) = 0.0;
    m.sp(nprime + 2) = 0.0;
    const int nfac = std::max(nprime + 2, nmax);
    const double c = mode >= 0 ? (2 * kk + 1) * omega : -(2 * kk + 3) * omega;
    // 3. J = j_k in p, c (-y_k) in q, with their series.
    bessel_on_grid(m.p, m.q, kk, omega, c, nfac);
    bessel_j_series(s.ser_p, kk, omega);
    bessel_y_series(s.ser_q, kk, omega, c);
    // 4. Mode < 0: c (-y_k) kept in hq, j_(k+2) in hp, c (-y_(k+2)) in q.
    if (mode < 0) {
        for (int t = 1; t <= nfac; ++t) m.hq(t) = m.q(t);
        s.ser_hq = s.ser_q;
        bessel_on_grid(m.hp, m.q, kk + 2, omega, c, nfac);
        bessel_j_series(s.ser_hp, kk + 2, omega);
        bessel_y_series(s.ser_q, kk + 2, omega, c);
    }
    // 5. Outward integral of J rho, times the irregular factor.
    std::vector<double> z;
    outward(z, m.sp, m.p, series_integral(s.ser_sp, s.ser_p, kk + gam + 1.0), nprime, nfac);
    for (int t = 1; t <= nfac; ++t) m.sq(t) = m.q(t) * z[static_cast<std::size_t>(t)];
    // 6. Mode < 0: the (k, k + 2) pair and the static term (2k+3)^2/(omega^2 r^(k+3)) int s^k rho.
    if (mode < 0) {
        for (int t = 1; t <= nfac; ++t) {
            m.q(t) = m.hq(t);
            m.p(t) = m.hp(t);
            const double r = m.r(t);
            m.hp(t) = std::pow(r, kk);
            m.hq(t) = (2.0 * kk + 3.0) * (2.0 * kk + 3.0) / (omega * omega * std::pow(r, kk + 3));
        }
        std::swap(s.ser_p, s.ser_hp);  // ser_p: j_(k+2); ser_hp: j_k
        s.ser_q = s.ser_hq;            // c (-y_k)
        RVec unit(nser);
        unit(1) = 1.0;
        outward(z, m.sp, m.hp, series_integral(s.ser_sp, unit, kk + gam + 1.0), nprime, nfac);
        for (int t = 1; t <= nfac; ++t) m.sq(t) += m.hq(t) * z[static_cast<std::size_t>(t)];
    }
    // 7. Inward integral of c (-y_k) rho, times the regular factor (p).  The first interval comes
    // from the series of rho times c (-y_k), whose exponents start at gam - k in both modes.
    const double h = grid_param.hmesh;
    auto g = [&](int t) { return t > nprime ? 0.0 : m.sp(t) * m.q(t) * m.drt(t); };
    std::vector<double> w(static_cast<std::size_t>(nfac) + 2, 0.0);
    for (int t = nprime - 1; t >= 2; --t)
        w[static_cast<std::size_t>(t)] = w[static_cast<std::size_t>(t + 1)] +
                                         (13.0 * h / 24.0) * (g(t + 1) + g(t)) -
                                         (h / 24.0) * (g(t + 2) + g(t - 1));
    for (int t = 2; t <= nprime; ++t) m.sq(t) += w[static_cast<std::size_t>(t)] * m.p(t);
    const SeriesEnds inner = series_integral(s.ser_sp, s.ser_q, gam - kk);
    const double w1 = w[2] + inner.at2 - inner.at1;
    m.sq(1) += w1 * m.p(1);
    const double w0 = w[2] + inner.at2;
    // 8. The potential into sp.
    const int nout = std::max(nprime, nmax);
    for (int t = 1; t <= nout; ++t) m.sp(t) = m.sq(t);
    for (int t = nout + 1; t <= maxuse; ++t) m.sp(t) = 0.0;
    // 9. Origin series of U, entry t multiplying r^(L+t-1), L = kk (kk + 2 for mode < 0).  Below
    // r(1) U = W0 J + Y Z - J S (+ the static counter-term for mode < 0), Z and S being the
    // term-by-term integrals of the density series times j_k and times c (-y_k), and Y the
    // function multiplying Z; the counter-term cancels the 1/omega^2 part of Y Z.  c enters once,
    // through Y and S.  The powers gam + n of the density are placed at nint(gam) + n; terms
    // below r^L are not stored.
    for (int t = 1; t <= nser; ++t) s.ser_sq(t) = s.ser_sp(t);
    const RVec& sj_k = mode < 0 ? s.ser_hp : s.ser_p;
    RVec sy_out(nser);
    if (mode < 0)
        bessel_y_series(sy_out, kk + 2, omega, c);
    else
        sy_out = s.ser_q;
    const int kq = mode < 0 ? kk + 2 : kk;
    RVec zc(nser), sc(nser);
    for (int t = 1; t <= nser; ++t) {
        zc(t) = PC1111(s.ser_sq.data(), sj_k.data(), t) / (gam + kk + t);
        const double e = gam - kk - 1 + t;
        sc(t) = std::abs(e) < kZeroExponent ? 0.0 : PC1111(s.ser_sq.data(), s.ser_q.data(), t) / e;
    }
    for (int t = 1; t <= nser; ++t) s.ser_sp(t) = w0 * s.ser_p(t);
    auto add = [&](int t, double v) {
        if (t >= 1 && t <= nser) s.ser_sp(t) += v;
    };
    const int g0 = static_cast<int>(std::lround(gam));
    for (int a = 1; a <= nser; ++a) {
        for (int b = 1; b <= nser; ++b) {
            add(g0 + kk - 2 * kq - 1 + a + b, sy_out(a) * zc(b));  // Y Z
            add(g0 - kk - 1 + a + b, -s.ser_p(a) * sc(b));          // -J S
        }
    }
    if (mode < 0) {
        const double a_static = (2.0 * kk + 3.0) * (2.0 * kk + 3.0) / (omega * omega);
        for (int b = 1; b <= nser; ++b) add(g0 - kk - 4 + b, a_static * s.ser_sq(b) / (gam + kk + b));
    }
}

double RKIRET(int i, int j, int k, int l, int kk, int mode) {
    if (i <= 0 || j <= 0 || k <= 0 || l <= 0) {
        NameGuard guard("rkiret");
        WR_ERM(true, true, "At least one orbital index < or =0");
        return 0.0;
    }
    const FArray<wfpq_rec, 1>& wf = Mod_OrbStore.wfpq;
    const int n = std::max(std::min(wf(i).np, wf(j).np), std::min(wf(k).np, wf(l).np));
    const int d = mode == 0 ? -1 : -2;
    const double w = mode < 0 ? kk + 2.0 : kk;
    const double f = (2.0 * kk + 3.0) / 2.0;
    const double alpha = solver_state.alpha;
    auto value_at = [&](double omega) {
        if (omega <= kStaticOmega) {
            if (mode == 0) return RKIRDF(i, j, k, l, kk);
            if (mode > 0) return RKIMAG(i, j, k, l, kk, mode);
            return f * (RKIMAG(i, j, k, l, kk + 2, mode) - RKIMAG(i, j, k, l, kk, mode));
        }
        YZKRET(i, j, kk, mode, n, omega);
        return DSORDF(k, l, 0, d, w);
    };
    const double omega1 = alpha * std::abs(wf(i).en - wf(j).en);
    const double v1 = value_at(omega1);
    const double omega2 = alpha * std::abs(wf(k).en - wf(l).en);
    if (std::abs(omega2 - omega1) <= kStaticOmega) return v1;
    return 0.5 * (v1 + value_at(omega2));
}

}  // namespace krv
