// Pair densities, the Y^k / Z^k driver with the magnetic regularisation, and T^k.
#include "Prg_KWRVZOQ/radial/pair_density.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Prg_GenUtils/reversed_products.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_MathTRX/hartree_yz.h"

namespace krv {

// Taylor coefficients of the regularising factor: row k + 1 holds c(k, 1..10).
const double regulmagk_table[12][10] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0.5, 0.25, 0, -0.02083333333333333, 0, 0.002083333333333333, 0, -0.000210813492063492, 0,
     2.135692239858906e-05},
    {1, 0, -0.5, 0.1666666666666666, 0.2083333333333333, -0.1583333333333333, -0.05694444444444444,
     0.1029761904761904, -0.004538690476190476, -0.05297343474426807},
    {1, 1, -0.5, -1.833333333333333, -0.958333333333333, 1.675, 2.834722222222222,
     0.233531746031746, -3.713864087301587, -3.667060736331569},
    {1, 1, 0.5, -0.833333333333333, -1.958333333333333, -1.991666666666666, -0.3319444444444444,
     2.333531746031745, 4.233358134920634, 3.411113866843033},
    {1, 1, 0.5, 0.1666666666666666, -0.958333333333333, -1.991666666666666, -1.998611111111111,
     -1.33313492063492, 0.3333581349206349, 2.733336089065255},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, -0.991666666666667, -1.998611111111111,
     -1.999801587301587, -1.333308531746031, -0.6666639109347443},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333, -0.998611111111111,
     -1.999801587301587, -1.999975198412698, -1.33333057760141},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333, 0.001388888888888888,
     -0.999801587301587, -1.999975198412698, -1.999997244268077},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333, 0.001388888888888888,
     0.0001984126984126984, -0.999975198412698, -1.999997244268077},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333, 0.001388888888888888,
     0.0001984126984126984, 2.480158730158729e-05, -0.999997244268078},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333, 0.001388888888888888,
     0.0001984126984126984, 2.480158730158729e-05, 2.755731922398589e-06},
};

namespace {

// For r(1) = 1e-6, k = 15 gives 1e-96 and the integrating kernels, while k = 17 gives 1e-108 and
// the recurrences.
constexpr double kKernelSwitch = 1.0e-100;  // r(1)^(k+1) below this: use the recurrences

// Shared part of the two density builders: rho(t) = product on 1..n, 0 beyond.
template <class Product>
void build_density(FArray<double, 1>& rho, int& np, int i, int j, Product prod) {
    const wfpq_rec& a = Mod_OrbStore.wfpq(i);
    const wfpq_rec& b = Mod_OrbStore.wfpq(j);
    const int n = std::min(a.np, b.np);
    const int npts = grid_param.npts;
    for (int t = 1; t <= n; ++t) rho(t) = prod(a, b, t);
    // max keeps the start at element 1 when a stored count is negative; np still returns that
    // count unclamped.
    for (int t = std::max(n, 0) + 1; t <= npts; ++t) rho(t) = 0.0;
    np = n;
}

// Whole-number counterpart of the origin power gam_i + gam_j, used to place series entries even
// where the true powers are not integers. kappa values of -1 and 1 give 2.
int kapsum_of(int i, int j) {
    return std::abs(Mod_deforbit.jjqnum(i).kappa) + std::abs(Mod_deforbit.jjqnum(j).kappa);
}

// The density of the Y^k, Z^k and T^k kernels in sq with its series, origin power and count: the
// pair density of orbitals i and j (P_i Q_j alone with pq, P_i P_j + Q_i Q_j otherwise), or for
// i <= 0 the caller's function already in sq, of j points and origin power k + 2.  Returns the
// kappa sum by which the kernel series place the density terms.
int density_in_sq(int i, int j, int k, bool pq) {
    Mod_RadMesh_t& m = Mod_RadMesh;
    origin_series_t& s = origin_series;
    // Only the count and the power are set here, so the caller must have filled ser_sq as well.
    // With j = 300 and k = 2 the density has 300 points, origin power 4 and kappa sum 4.
    if (i <= 0) {
        s.np_sq = j;
        s.gam_sq = k + 2;
        return k + 2;
    }
    if (pq)
        WPRRDF2(m.sq, s.ser_sq, s.gam_sq, s.np_sq, i, j);
    else
        WPRRDF(m.sq, s.ser_sq, s.gam_sq, s.np_sq, i, j);
    return kapsum_of(i, j);
}

}  // namespace

// Entry m of the series multiplies r^(pow+m-1) and is the coefficient of that order in the product
// of the origin series: for m = 2 the terms a1 b2 + a2 b1 of P plus those of Q.
void WPRRDF(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j) {
    build_density(rho, np, i, j, [](const wfpq_rec& a, const wfpq_rec& b, int t) {
        return a.p(t) * b.p(t) + a.q(t) * b.q(t);
    });
    const wfpq_rec& a = Mod_OrbStore.wfpq(i);
    const wfpq_rec& b = Mod_OrbStore.wfpq(j);
    for (int m = 1; m <= nser; ++m)
        ser(m) = PC1111(a.ap.data(), b.ap.data(), m) + PC1111(a.aq.data(), b.aq.data(), m);
    pow = a.gam + b.gam;
}

void WPRRDF2(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j) {
    build_density(rho, np, i, j,
                  [](const wfpq_rec& a, const wfpq_rec& b, int t) { return a.p(t) * b.q(t); });
    const wfpq_rec& a = Mod_OrbStore.wfpq(i);
    const wfpq_rec& b = Mod_OrbStore.wfpq(j);
    for (int m = 1; m <= nser; ++m) ser(m) = PC1111(a.ap.data(), b.aq.data(), m);
    pow = a.gam + b.gam;
}

// scale starts at x^-k and loses one power of x per entry. For x = 2 and k = 1 it runs 0.5, 0.25,
// 0.125, so the row 1, 0, -0.5 gives 0.5, 0 and -0.0625. x must not be 0, and entries beyond nser
// are not written.
void REGULMAGK(double x, FArray<double, 1>& coef, int k, int n) {
    if (k < -1) {
        NameGuard guard("regulmagk");
        WR_ERI(true, true, "k", k, " k must be larger or equal to -1");
        return;
    }
    const double* row = regulmagk_table[std::min(k, 10) + 1];
    double scale = std::pow(x, -k);
    for (int m = 1; m <= n && m <= nser; ++m) {
        coef(m) = row[m - 1] * scale;
        scale /= x;
    }
}

// Loads the density, chooses between two kernels by the size of r(1)^(k+1), regularises the series
// on request and then runs the kernel. For i > 0 the previous contents of sq and ser_sq are lost.
void YZKRDF(int i, int j, int k, int mode) {
    NameGuard guard("yzkrdf");
    Mod_RadMesh_t& m = Mod_RadMesh;
    origin_series_t& s = origin_series;
    int kapsum = density_in_sq(i, j, k, mode != 0);
    const double r1 = m.r(1);
    const double t = k > 1 ? std::pow(r1, k + 1) : 1.0;
    const bool integrate = t > kKernelSwitch;
    if (s.regul_mag) {
        // The regularised density starts k powers higher; the Y^k series places its density
        // terms by kapsum, so kapsum moves with it.
        s.gam_sq += k;
        kapsum += k;
        // Entry c of the product needs the unregularised entries 1..c, so the series is copied
        // before it is overwritten in place.
        FArray<double, 1> coef(nser), old = s.ser_sq;
        // The scale 2 r(1) puts the first grid point at one half of the series variable. Only
        // ser_sq changes; the grid values in sq stay as loaded.
        REGULMAGK(2.0 * r1, coef, k, nser);
        for (int c = 1; c <= nser; ++c) s.ser_sq(c) = PC1111(coef.data(), old.data(), c);
    }
    const int nz = grid_param.maxuse;
    const double h = grid_param.hmesh;
    if (mode >= 0) {
        if (integrate)
            YKFUN1(m.sp.data(), s.ser_sp.data(), m.sq.data(), s.ser_sq.data(), m.r.data(),
                   m.drt.data(), s.gam_sq, kapsum, h, k, nser, s.np_sq, nz);
        else
            YKFUN2(m.sp.data(), s.ser_sp.data(), m.sq.data(), s.ser_sq.data(), m.r.data(),
                   m.drt.data(), s.gam_sq, kapsum, h, k, nser, s.np_sq, nz);
    } else {
        if (integrate)
            ZKFUN1(m.sp.data(), s.ser_sp.data(), m.sq.data(), s.ser_sq.data(), m.r.data(),
                   m.drt.data(), s.gam_sq, h, k, nser, s.np_sq, nz);
        else
            ZKFUN2(m.sp.data(), s.ser_sp.data(), m.sq.data(), s.ser_sq.data(), m.r.data(),
                   m.drt.data(), s.gam_sq, h, k, nser, s.np_sq, nz);
    }
}

// Forms the outer integral as the total minus the part below r. The series supplies the running
// integral at points 1 and 2, a four-point formula carries it to the last point, and a final pass
// turns it into T^k in place. The integration constant omitted at the origin is the same at each
// point and cancels in the difference.
void TKFUN2(double* t, double* tser, double* rho, const double* rser, const double* r,
            const double* drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz) {
    // 1-based views of the caller's arrays.
    auto T = [t](int i) -> double& { return t[i - 1]; };
    auto R = [r](int i) { return r[i - 1]; };
    const int g = k + 1;
    double i1 = 0.0, i2 = 0.0;
    for (int m = 1; m <= nterm; ++m) tser[m - 1] = 0.0;
    // Multiplied by r^(k+1), density term m behaves as r^(kapsum+m) and so belongs to entry kapsum
    // - k + m. For kapsum = 2 and k = 0 the first term goes to entry 3.
    const int h0 = kapsum - k + 1;
    for (int m = 1; m <= nterm; ++m) {
        if (rser[m - 1] == 0.0) continue;
        const double lam = gam - g + m;
        // No entry of tser can hold a logarithm, so such a term counts only in the two starting
        // values.
        if (std::abs(lam) < 1.0e-40) {  // s^-1 term: its integral is the logarithm
            i1 += rser[m - 1] * std::log(R(1));
            i2 += rser[m - 1] * std::log(R(2));
            continue;
        }
        const double d = rser[m - 1] / lam;
        i1 += d * std::pow(R(1), lam);
        i2 += d * std::pow(R(2), lam);
        const int pos = h0 + m - 1;
        if (pos >= 1 && pos <= nterm) tser[pos - 1] = -d;
    }
    // The step to the last point reads the integrand one point ahead; the limit nz - 2 leaves room
    // for the two zeroed elements.
    const int last = std::min(n, nz - 2);
    rho[last] = 0.0;      // rho(L+1)
    rho[last + 1] = 0.0;  // rho(L+2)
    auto f = [&](int i) { return rho[i - 1] * drt[i - 1] / std::pow(R(i), g); };
    // The running integral is kept in t until the total is known.
    T(1) = i1;
    T(2) = i2;
    // Integral over one step of the cubic through four points, with drt converting dr to the
    // uniform step. A constant integrand of 1 gives h / 24 * (26 - 2) = h.
    for (int i = 3; i <= last; ++i)
        T(i) = T(i - 1) + (h / 24.0) * (13.0 * (f(i - 1) + f(i)) - f(i - 2) - f(i + 1));
    // The total must be taken before the loop below overwrites t. It is also the coefficient of
    // r^(k+1), which is entry 1 of the series.
    const double total = T(last);
    tser[0] = total;
    for (int i = 1; i <= last; ++i) T(i) = std::pow(R(i), g) * (total - T(i));
    for (int i = last + 1; i <= nz; ++i) T(i) = 0.0;
}

// The kernels read the one density in sq, so no output may be sq itself. In contrast to YZKRDF,
// neither regul_mag nor the size of r(1) has an influence here.
void TYZKRDF(int i, int j, int k, FArray<double, 1>& t, FArray<double, 1>& y, FArray<double, 1>& z,
             FArray<double, 1>& tser, FArray<double, 1>& yser, FArray<double, 1>& zser, bool want_t,
             bool want_y, bool want_z) {
    NameGuard guard("tyzkrdf");
    Mod_RadMesh_t& m = Mod_RadMesh;
    origin_series_t& s = origin_series;
    const int kapsum = density_in_sq(i, j, k, true);
    const int nz = grid_param.maxuse;
    const int npts = grid_param.npts;
    const double h = grid_param.hmesh;
    auto clear = [npts](FArray<double, 1>& f, FArray<double, 1>& fs) {
        std::fill(f.data(), f.data() + npts, 0.0);
        fs.fill(0.0);
    };
    if (want_y)
        YKFUN2(y.data(), yser.data(), m.sq.data(), s.ser_sq.data(), m.r.data(), m.drt.data(),
               s.gam_sq, kapsum, h, k, nser, s.np_sq, nz);
    else
        clear(y, yser);
    if (want_z)
        ZKFUN2(z.data(), zser.data(), m.sq.data(), s.ser_sq.data(), m.r.data(), m.drt.data(),
               s.gam_sq, h, k, nser, s.np_sq, nz);
    else
        clear(z, zser);
    if (want_t)
        TKFUN2(t.data(), tser.data(), m.sq.data(), s.ser_sq.data(), m.r.data(), m.drt.data(),
               s.gam_sq, kapsum, h, k, nser, s.np_sq, nz);
    else
        clear(t, tser);
}

}  // namespace krv
