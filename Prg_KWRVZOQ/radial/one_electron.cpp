// One-electron matrix elements and expectation values of stored orbitals.
#include "Prg_KWRVZOQ/radial/one_electron.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Prg_GenUtils/reversed_products.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_MathTRX/grid_calculus.h"

namespace krv {
namespace {

// Turns orbitals of the store into one-particle energies and radii. The energy routines load an
// orbital into shared work vectors, differentiate it, and build an integrand on the grid together
// with its origin series; both forms must describe the same function, entry m of a series standing
// m - 1 powers above the leading power passed to the integrator. Because those vectors are global,
// loading a second orbital or filling a second integrand replaces the first, which fixes the order
// of steps. The density-maximum search reads the store directly and uses only work as scratch.
inline double pc(const double* a, const double* b, int m) { return PC1111(a, b, m); }

// d/dr of f (n points, series a of power gam) into df.
void radial_derivative(const FArray<double, 1>& f, const FArray<double, 1>& a, double gam,
                       double* df, int n) {
    DERIVA(f.data(), a.data(), gam, df, Mod_RadMesh.r.data(), Mod_RadMesh.drt.data(),
           grid_param.hmesh, n, grid_param.maxuse, nser, -1, grid_param.npnuc);
}

double integrate(FArray<double, 1>& f, const FArray<double, 1>& a, double gam, int n) {
    return VINT8P(f, a, gam, 0, 1, n, grid_param.npnuc, 0, Mod_RadMesh.r, Mod_RadMesh.drt,
                  grid_param.hmesh, nser);
}

}  // namespace

double particle_reduced_mass(int i) {
    return Mod_deforbit.jjqnum(i).kind != 0 ? nucleus_param.redm_ex : nucleus_param.redm_el;
}

// Applies the operator to orbital i first and integrates the result against orbital j. A nonzero
// spin takes the Dirac route; spin 0 evaluates two integrals and solves a quadratic for the
// energy.
double AMORDF(int i, int j) {
    const jjqnum_rec& oi = Mod_deforbit.jjqnum(i);
    const jjqnum_rec& oj = Mod_deforbit.jjqnum(j);
    if (oi.kind != oj.kind)
        WR_ERX(true, true, "amordf", " Both orbitals should be for the same type of particle");
    if (oi.kappa != oj.kappa) return 0.0;

    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const FArray<double, 1>& v = M.vnuc;
    const double* vs = nucleus_param.ser_vnuc.data();
    const double alpha = solver_state.alpha;
    const double mu = particle_reduced_mass(i);
    const double kap = oi.kappa;

    int ni = 0;
    double gi = 0.0;
    WA1RDF(M.p, S.ser_p, M.q, S.ser_q, ni, gi, i);
    radial_derivative(M.p, S.ser_p, gi, M.hp.data(), ni);

    if (oi.spin != 0) {
        // Dirac: sq = dP/dr + kappa P/r + (alpha V - M) Q, sp = alpha V P + kappa Q/r - dQ/dr,
        // both of leading power gam_i - 1.
        const double bigm = 2.0 * mu / alpha;
        // V starts at 1/r, so entry m of both series belongs to r^(gi+m-2). The mass term does not
        // lower the power of Q and lands one entry later: entry 3 takes ser_q(2), entry 1 takes
        // nothing.
        for (int m = 1; m <= nser; ++m) {
            const double aqm1 = m > 1 ? S.ser_q(m - 1) : 0.0;
            S.ser_sq(m) = (kap + gi + m - 1) * S.ser_p(m) + alpha * pc(vs, S.ser_q.data(), m) -
                          bigm * aqm1;
            S.ser_sp(m) = (kap - gi - m + 1) * S.ser_q(m) + alpha * pc(vs, S.ser_p.data(), m);
        }
        radial_derivative(M.q, S.ser_q, gi, M.hq.data(), ni);
        for (int n = 1; n <= ni; ++n) {
            const double kr = kap / M.r(n);
            const double av = alpha * v(n);
            M.sq(n) = M.hp(n) + kr * M.p(n) + (av - bigm) * M.q(n);
            M.sp(n) = av * M.p(n) + kr * M.q(n) - M.hq(n);
        }
        int nj = ni;
        double gj = gi;
        // The operator acting on i now sits in sp and sq, so p and q may be overwritten by j; for
        // j = i they already hold the right orbital.
        if (j != i) WA1RDF(M.p, S.ser_p, M.q, S.ser_q, nj, gj, j);
        const int n = std::min(ni, nj);
        for (int r = 1; r <= n; ++r) M.work(r) = M.q(r) * M.sq(r) + M.p(r) * M.sp(r);
        for (int m = 1; m <= nser; ++m)
            S.ser_work(m) = pc(S.ser_p.data(), S.ser_sp.data(), m) + pc(S.ser_q.data(), S.ser_sq.data(), m);
        return integrate(M.work, S.ser_work, gi + gj - 1.0, n) / alpha;
    }

    // Klein-Gordon: U = kappa(kappa+1)/r^2 + mu^2 c^2 - alpha^2 V^2, series of U P_i in ser_q
    // (leading power gam_i - 2).
    const double mc = nucleus_param.redm_ex / alpha;
    const double mc2 = mc * mc;
    const double a2 = alpha * alpha;
    const double kk1 = kap * (kap + 1.0);
    std::array<double, nser> ap_i{};
    std::copy_n(S.ser_p.data(), nser, ap_i.data());
    for (int m = 1; m <= nser; ++m) S.ser_work(m) = pc(vs, vs, m);
    for (int m = 1; m <= nser; ++m)
        S.ser_q(m) = kk1 * ap_i[m - 1] - a2 * pc(S.ser_work.data(), ap_i.data(), m);
    // P_i itself starts two powers above U P_i, so the mass term enters at entry 3, with the first
    // coefficient of P_i.
    for (int m = 3; m <= nser; ++m) S.ser_q(m) += mc2 * ap_i[m - 3];

    int nj = ni;
    double gj = gi;
    if (j != i) {
        // Orbital j goes to sp and sq because p and hp still hold orbital i and its derivative,
        // which the integrand needs.
        WA1RDF(M.sp, S.ser_sp, M.sq, S.ser_sq, nj, gj, j);
        radial_derivative(M.sp, S.ser_sp, gj, M.hq.data(), nj);
    } else {
        std::copy_n(M.p.data(), grid_param.npts, M.sp.data());
        std::copy_n(M.hp.data(), grid_param.npts, M.hq.data());
        std::copy_n(ap_i.data(), nser, S.ser_sp.data());
    }
    for (int m = 1; m <= nser; ++m) {
        S.ser_hp(m) = (gi + m - 1) * ap_i[m - 1];
        S.ser_hq(m) = (gj + m - 1) * S.ser_sp(m);
    }
    const int n = std::min(ni, nj);
    for (int r = 1; r <= n; ++r) {
        const double rr = M.r(r);
        const double u = kk1 / (rr * rr) + mc2 - a2 * v(r) * v(r);
        M.work(r) = M.hp(r) * M.hq(r) + u * M.p(r) * M.sp(r);
    }
    for (int m = 1; m <= nser; ++m)
        S.ser_work(m) = pc(S.ser_q.data(), S.ser_sp.data(), m) + pc(S.ser_hp.data(), S.ser_hq.data(), m);
    const double y = integrate(M.work, S.ser_work, gi + gj - 2.0, n) / a2;

    // x = <V>.
    for (int m = 1; m <= nser; ++m) S.ser_q(m) = pc(ap_i.data(), S.ser_sp.data(), m);
    for (int m = 1; m <= nser; ++m) S.ser_work(m) = pc(S.ser_q.data(), vs, m);
    for (int r = 1; r <= n; ++r) M.work(r) = v(r) * M.p(r) * M.sp(r);
    const double x = integrate(M.work, S.ser_work, gi + gj - 1.0, n);

    // With orbital averages the Klein-Gordon equation reads E^2 - 2 x E - y = 0, and its upper
    // root is x + sqrt(x^2 + y). For V = 0 and no momentum y is the squared rest energy, so the
    // root equals redm_ex / a2 and the function returns 0.
    const double d = x * x + y;
    if (d < 0.0) WR_ERX(true, true, "amordf", " discriminant for KG <0");
    return x + std::sqrt(d) - nucleus_param.redm_ex / a2;
}

// Integrates Q (P' + kappa P/r) + P (-Q' + kappa Q/r); the two kappa terms are equal, hence the
// factor 2 in the grid loop. The derivatives go into local vectors, so hp and hq keep their
// contents while p, q and work are overwritten.
double EKIRDF(int i) {
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const jjqnum_rec& o = Mod_deforbit.jjqnum(i);
    const double kap = o.kappa;
    int np = 0;
    double gam = 0.0;
    WA1RDF(M.p, S.ser_p, M.q, S.ser_q, np, gam, i);

    // Series of P' + kappa P/r and of -Q' + kappa Q/r (leading power gam - 1).
    std::array<double, nser> a{}, b{};
    for (int m = 1; m <= nser; ++m) {
        a[m - 1] = (kap + gam + m - 1) * S.ser_p(m);
        b[m - 1] = (kap - gam - m + 1) * S.ser_q(m);
    }
    const std::size_t len = std::max(grid_param.npts, std::max(np, grid_param.maxuse));
    std::vector<double> dp(len), dq(len);
    radial_derivative(M.p, S.ser_p, gam, dp.data(), np);
    radial_derivative(M.q, S.ser_q, gam, dq.data(), np);

    for (int r = 1; r <= np; ++r)
        M.work(r) = M.q(r) * dp[r - 1] - M.p(r) * dq[r - 1] + 2.0 * kap * M.p(r) * M.q(r) / M.r(r);
    for (int m = 1; m <= nser; ++m)
        S.ser_work(m) = pc(S.ser_p.data(), b.data(), m) + pc(S.ser_q.data(), a.data(), m);
    const double t = integrate(M.work, S.ser_work, 2.0 * gam - 1.0, np);
    const double mu = o.dif == kDifExotic ? nucleus_param.redm_ex : nucleus_param.redm_el;
    return mu * t / (2.0 * solver_state.alpha);
}

double RMAXDENS_WFREL(int i) {
    const wfpq_rec& o = Mod_OrbStore.wfpq(i);
    const int np = o.np;
    if (np <= 0) return 0.0;
    FArray<double, 1>& w = Mod_RadMesh.work;
    const FArray<double, 1>& r = Mod_RadMesh.r;
    int k = 1;
    for (int m = 1; m <= np; ++m) {
        w(m) = o.p(m) * o.p(m) + o.q(m) * o.q(m);
        // The strict comparison keeps the innermost of equal maxima.
        if (w(m) > w(k)) k = m;
    }
    if (k == 1 || k == np) return r(k);
    // Parabola in divided differences. As k is the first largest value, u > 0 and the slope after
    // k is not positive, so c < 0 and the division is defined. For r = 1, 2, 3 and w = 1, 3, 2: u
    // = 2, c = -1.5 and the vertex is 6.5 / 3 = 2.167.
    const double u = (w(k) - w(k - 1)) / (r(k) - r(k - 1));
    const double c = ((w(k + 1) - w(k - 1)) / (r(k + 1) - r(k - 1)) - u) / (r(k + 1) - r(k));
    return (c * (r(k - 1) + r(k)) - u) / (2.0 * c);
}

}  // namespace krv
