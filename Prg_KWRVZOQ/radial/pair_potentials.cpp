// Pair densities and their Y^k, Z^k and T^k functions.
#include "Prg_KWRVZOQ/radial/pair_potentials.h"

#include <algorithm>
#include <array>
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
namespace {

// Taylor coefficients of e^y / (1 + y^k e^y), rows k = 0..9 and the row for k >= 10 (e^y).
constexpr int regul_rows = 10;
// Row k = 1 shows the expansion: 1, then 1 - 1 = 0, then 0.5 - 1 = -0.5. The y^k in the
// denominator first acts in entry k + 1, so from k = 10 on the ten entries are those of e^y alone.
constexpr double regul_table[regul_rows + 1][nser] = {
    {0.5, 0.25, 0, -0.02083333333333333, 0, 0.002083333333333333, 0, -0.000210813492063492, 0,
     2.135692239858906e-05},
    {1, 0, -0.5, 0.1666666666666666, 0.2083333333333333, -0.1583333333333333,
     -0.05694444444444444, 0.1029761904761904, -0.004538690476190476, -0.05297343474426807},
    {1, 1, -0.5, -1.833333333333333, -0.958333333333333, 1.675, 2.834722222222222,
     0.233531746031746, -3.713864087301587, -3.667060736331569},
    {1, 1, 0.5, -0.833333333333333, -1.958333333333333, -1.991666666666666, -0.3319444444444444,
     2.333531746031745, 4.233358134920634, 3.411113866843033},
    {1, 1, 0.5, 0.1666666666666666, -0.958333333333333, -1.991666666666666, -1.998611111111111,
     -1.33313492063492, 0.3333581349206349, 2.733336089065255},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, -0.991666666666667, -1.998611111111111,
     -1.999801587301587, -1.333308531746031, -0.6666639109347443},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333,
     -0.998611111111111, -1.999801587301587, -1.999975198412698, -1.33333057760141},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333,
     0.001388888888888888, -0.999801587301587, -1.999975198412698, -1.999997244268077},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333,
     0.001388888888888888, 0.0001984126984126984, -0.999975198412698, -1.999997244268077},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333,
     0.001388888888888888, 0.0001984126984126984, 2.480158730158729e-05, -0.999997244268078},
    {1, 1, 0.5, 0.1666666666666666, 0.04166666666666666, 0.00833333333333333,
     0.001388888888888888, 0.0001984126984126984, 2.480158730158729e-05, 2.755731922398589e-06},
};

// Series exponents closer to zero than this are taken as a logarithmic term.
constexpr double zero_exponent = 1.0e-40;

// rho = a_i b_j (+ c_i d_j) from the store, zero beyond min(np_i, np_j).
void pair_density(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i,
                  int j, bool cross) {
    const wfpq_rec& a = Mod_OrbStore.wfpq(i);
    const wfpq_rec& b = Mod_OrbStore.wfpq(j);
    // A count of zero or less leaves the product loops idle, zeroes all npts points and is handed
    // back unchanged in np.
    const int n = std::min(a.np, b.np);
    if (cross) {
        for (int r = 1; r <= n; ++r) rho(r) = a.p(r) * b.q(r);
        // The orders of the two factors add up, so entry 3 is a1 b3 + a2 b2 + a3 b1 and stands two
        // powers above pow.
        for (int m = 1; m <= nser; ++m) ser(m) = PC1111(a.ap.data(), b.aq.data(), m);
    } else {
        for (int r = 1; r <= n; ++r) rho(r) = a.p(r) * b.p(r) + a.q(r) * b.q(r);
        for (int m = 1; m <= nser; ++m)
            ser(m) = PC1111(a.ap.data(), b.ap.data(), m) + PC1111(a.aq.data(), b.aq.data(), m);
    }
    // Pointer offset n is element n + 1, the first one past the shorter orbital.
    std::fill(rho.data() + std::max(n, 0), rho.data() + grid_param.npts, 0.0);
    pow = a.gam + b.gam;
    np = n;
}

// Density into sq for YZKRDF / TYZKRDF; returns kapsum.
int load_density(int i, int j, int k, bool cross) {
    origin_series_t& S = origin_series;
    // A positive i is an orbital index. Otherwise j is a point count, the density and its series
    // are taken as they stand, and k + 2 serves both as origin power and as kapsum.
    if (i > 0) {
        pair_density(Mod_RadMesh.sq, S.ser_sq, S.gam_sq, S.np_sq, i, j, cross);
        return std::abs(Mod_deforbit.jjqnum(i).kappa) + std::abs(Mod_deforbit.jjqnum(j).kappa);
    }
    S.np_sq = j;
    S.gam_sq = k + 2;
    return k + 2;
}

}  // namespace

void WPRRDF(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j) {
    pair_density(rho, ser, pow, np, i, j, false);
}

void WPRRDF2(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j) {
    pair_density(rho, ser, pow, np, i, j, true);
}

// With y = r / x the coefficients form, for k >= 0, the series of 1 / (r^k + x^k e^(-r/x)).
// Together with the power raised by k in YZKRDF, the density series gains the factor r^k / (r^k +
// x^k e^(-r/x)), which for k >= 1 vanishes at the origin.
void REGULMAGK(double x, double* coef, int k, int n) {
    if (k < -1) {
        NameGuard guard("regulmagk");
        WR_ERI(true, true, "k", k, " k must be larger or equal to -1");
        return;
    }
    // This k has no row in the table; the result is the single constant x followed by zeros.
    if (k == -1) {
        std::fill(coef, coef + n, 0.0);
        if (n > 0) coef[0] = x;
        return;
    }
    const double* row = regul_table[std::min(k, regul_rows)];
    const double scale = std::pow(x, -k);
    double xm = 1.0;  // x^(m-1)
    for (int m = 1; m <= n; ++m) {
        // Orders beyond the table come out as 0, so all n entries are defined.
        const double c = m <= nser ? row[m - 1] : 0.0;
        // For x = 2 and k = 2 the scale is 0.25, and the row 1, 1, -0.5 gives 0.25, 0.125 and
        // -0.03125.
        coef[m - 1] = c / xm * scale;
        xm *= x;
    }
}

// The steps depend on each other: the density fixes power, count and kapsum, regularisation then
// changes the series, the power and kapsum, and the kernel must see the changed values.
void YZKRDF(int i, int j, int k, int mode) {
    NameGuard guard("yzkrdf");
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    int kapsum = load_density(i, j, k, mode != 0);

    const double r1 = M.r(1);
    // For k up to 1 the power is not formed, so the direct kernels are taken whatever r(1) is.
    const double t = k > 1 ? std::pow(r1, k + 1) : 1.0;
    const bool direct = t > yk_direct_min;

    if (S.regul_mag) {
        // The density series times the regularising factor: leading power raised by k (and the
        // series convention of the Y^k kernel with it).
        S.gam_sq += k;
        kapsum += k;
        std::array<double, nser> coef{}, rho{};
        REGULMAGK(2.0 * r1, coef.data(), k, nser);
        // The product is written back into ser_sq, and each entry needs the earlier ones in their
        // old form, hence the copy.
        std::copy_n(S.ser_sq.data(), nser, rho.data());
        for (int m = 1; m <= nser; ++m) S.ser_sq(m) = PC1111(coef.data(), rho.data(), m);
    }

    const double h = grid_param.hmesh;
    const int nz = grid_param.maxuse;
    double* sp = M.sp.data();
    double* ssp = S.ser_sp.data();
    double* sq = M.sq.data();
    const double* ssq = S.ser_sq.data();
    const double* r = M.r.data();
    const double* drt = M.drt.data();
    // Sign and zero of mode are tested separately: 1 and -1 both work on the cross density, the
    // first giving Y^k and the second Z^k. The Z^k kernels take no kapsum.
    if (mode >= 0) {
        if (direct)
            YKFUN1(sp, ssp, sq, ssq, r, drt, S.gam_sq, kapsum, h, k, nser, S.np_sq, nz);
        else
            YKFUN2(sp, ssp, sq, ssq, r, drt, S.gam_sq, kapsum, h, k, nser, S.np_sq, nz);
    } else {
        if (direct)
            ZKFUN1(sp, ssp, sq, ssq, r, drt, S.gam_sq, h, k, nser, S.np_sq, nz);
        else
            ZKFUN2(sp, ssp, sq, ssq, r, drt, S.gam_sq, h, k, nser, S.np_sq, nz);
    }
}

// Loads the cross density once and lets each requested kernel work on it. TKFUN2 comes last and
// also writes to sq, zeroing two elements past its last point.
void TYZKRDF(int i, int j, int k, FArray<double, 1>& t, FArray<double, 1>& y, FArray<double, 1>& z,
             FArray<double, 1>& tser, FArray<double, 1>& yser, FArray<double, 1>& zser, bool want_t,
             bool want_y, bool want_z) {
    NameGuard guard("tyzkrdf");
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int kapsum = load_density(i, j, k, true);
    const double h = grid_param.hmesh;
    const int nz = grid_param.maxuse;
    const int npts = grid_param.npts;
    auto clear = [npts](FArray<double, 1>& f, FArray<double, 1>& fs) {
        std::fill(f.data(), f.data() + npts, 0.0);
        std::fill(fs.data(), fs.data() + nser, 0.0);
    };
    if (want_y)
        YKFUN2(y.data(), yser.data(), M.sq.data(), S.ser_sq.data(), M.r.data(), M.drt.data(),
               S.gam_sq, kapsum, h, k, nser, S.np_sq, nz);
    else
        clear(y, yser);
    if (want_z)
        ZKFUN2(z.data(), zser.data(), M.sq.data(), S.ser_sq.data(), M.r.data(), M.drt.data(),
               S.gam_sq, h, k, nser, S.np_sq, nz);
    else
        clear(z, zser);
    if (want_t)
        TKFUN2(t.data(), tser.data(), M.sq.data(), S.ser_sq.data(), M.r.data(), M.drt.data(),
               S.gam_sq, kapsum, h, k, nser, S.np_sq, nz);
    else
        clear(t, tser);
}


// Needs at least one point, because the total is read at t(L). t serves first as storage for the
// running integral and only at the end receives T^k, so it must not share memory with rho, which
// the integrand still reads.
void TKFUN2(double* t, double* tser, double* rho, const double* rser, const double* r,
            const double* drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz) {
    const int g = k + 1;
    const double r1 = r[0], r2 = r[1];
    // Series of I(r) = int^r s^-g rho(s) ds: d_m r^lambda_m, lambda_m = gam - g + m (a zero
    // exponent is the logarithmic term rser(m) ln r).
    double i1 = 0.0, i2 = 0.0;
    std::fill(tser, tser + nterm, 0.0);
    const int h0 = kapsum - k + 1;
    for (int m = 1; m <= nterm; ++m) {
        if (rser[m - 1] == 0.0) continue;
        // For gam = 2 and k = 1 the first term has exponent 1 and d = rser(1); for gam = 2 and k =
        // 2 the exponent is 0 and the logarithm applies.
        const double lam = gam - g + m;
        if (std::fabs(lam) < zero_exponent) {
            i1 += rser[m - 1] * std::log(r1);
            i2 += rser[m - 1] * std::log(r2);
            continue;
        }
        const double d = rser[m - 1] / lam;
        i1 += d * std::pow(r1, lam);
        i2 += d * std::pow(r2, lam);
        const int idx = h0 + m - 1;
        // The sign is negative because the inner integral is subtracted from the total. Terms
        // whose place lies outside 1..nterm are dropped from the series but still count in i1 and
        // i2.
        if (idx >= 1 && idx <= nterm) tser[idx - 1] = -d;
    }

    const int L = std::min(n, nz - 2);
    rho[L] = 0.0;
    rho[L + 1] = 0.0;
    auto f = [&](int i) { return rho[i - 1] * drt[i - 1] / std::pow(r[i - 1], g); };

    // Running integral I(i) kept in t(i) for now.
    const double h24 = h / 24.0;
    t[0] = i1;
    t[1] = i2;
    // A sliding window of four integrand values, so that each is computed once with its power of
    // r. f(3) is read even when L is 2, where it is one of the elements just set to zero.
    double fm2 = f(1), fm1 = f(2), f0 = f(3);
    for (int i = 3; i <= L; ++i) {
        const double fp1 = f(i + 1);
        // Adds the integral from point i - 1 to i. The formula needs a value on either side of the
        // interval, which is why points 1 and 2 come from the series.
        t[i - 1] = t[i - 2] + h24 * (13.0 * (fm1 + f0) - fm2 - fp1);
        fm2 = fm1;
        fm1 = f0;
        f0 = fp1;
    }
    const double u = t[L - 1];
    if (nterm > 0) tser[0] += u;  // the r^(k+1) constant (entry 1 holds no density term for kapsum > k)
    // At L the difference is 0, so T^k ends at zero and joins the cleared points behind it.
    for (int i = 1; i <= L; ++i) t[i - 1] = std::pow(r[i - 1], g) * (u - t[i - 1]);
    for (int i = L + 1; i <= nz; ++i) t[i - 1] = 0.0;
}

}  // namespace krv
