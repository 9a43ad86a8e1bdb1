/*
 * Computes the Hartree functions of a density in two independent ways. The first pair of routines
 * fills the shared Adams weights on first use, integrates outward and, for Y, sweeps back inward
 * over the same array. The second pair steps from point to point with ratios of radii and needs no
 * shared weights, but it writes zeros into the caller's rho behind the last point used. In both Y
 * routines the array first holds Z and is then turned into Y, so the outward pass must be complete
 * before the inward one starts.
 */
#include "Prg_MathTRX/hartree_yz.h"

#include <algorithm>
#include <cmath>

#include "Prg_GenUtils/trace.h"

namespace krv {
namespace {

// x^k for an integer k (the retardation kernels reach k = -1).
inline double ipow(double x, int k) {
    // A negative power recurses once with a positive exponent and takes the reciprocal.
    if (k < 0)
        return 1.0 / ipow(x, -k);
    double p = 1.0;
    unsigned e = static_cast<unsigned>(k);
    while (e) {
        if (e & 1u)
            p *= x;
        x *= x;
        e >>= 1;
    }
    return p;
}

// Five points start the integration, so n = 6 is the smallest size that makes one Adams step. nz
// >= n is needed because the results are first built on 1..n inside the output array.
void check_adams_sizes(const char *routine, int n, int nz) {
    if (n < ykfun1_min_points) {
        NameGuard guard(routine);
        WR_ERI(true, true, "n", n,
               " At least 6 density points are needed to start the Adams integration");
    }
    if (nz < n) {
        NameGuard guard(routine);
        WR_ERI2(true, true, "nz", nz, "n", n,
                " The result must have at least as many points as the density");
    }
}

// With p = 3 the end formula of YKFUN2 still finds its four points, the fourth being the zeroed
// rho(p+1).
void check_recurrence_sizes(const char *routine, int n, int nz) {
    if (std::min(n, nz - 2) < 3) {
        NameGuard guard(routine);
        WR_ERI2(true, true, "n", n, "nz", nz,
                " The recurrences need min(n, nz-2) >= 3 grid points");
    }
}

// Cumulative integral I(i) = int_0^r(i) s^k rho ds for i = 1..n into out(1..n): the first five
// points from the density series, then the 6-point Adams-Moulton rule.
void adams_cumulative(double *out, const double *rho, const double *rser, const double *r,
                      const double *drt, double gam, double h, int k, int nterm, int n) {
    const double hp = h / predcor.divisor;
    // 251 - 237.5 = 13.5. The six weights 13.5, -86.5, 241, -399, 713.5 and 237.5 add up to 720,
    // so a constant integrand advances by exactly h per step.
    const double w1 = predcor.pred[1] - predcor.corr[1];
    const double w2 = predcor.corr[2], w3 = predcor.corr[3], w4 = predcor.corr[4],
                 w5 = predcor.corr[5], wn = predcor.wnew;
    const int nstart = predcor.nstep;
    double win[6] = {}; // win[1] oldest .. win[5] newest scaled integrand
    // The table values rho(1..5) are not read here; the series stands in for them, so it must
    // still describe the density at the fifth point.
    for (int i = 1; i <= nstart; ++i) {
        const double ri = r[i - 1];
        double p = std::pow(ri, gam + k); // r^(gam+k+m-1) for m = 1
        double si = 0.0, sf = 0.0;
        for (int m = 1; m <= nterm; ++m) {
            sf += rser[m - 1] * p;
            // sf collects the integrand and si its integral from 0, where each term gains one
            // power of r and the divisor gam+k+m.
            si += rser[m - 1] * p * ri / (gam + k + m);
            p *= ri;
        }
        out[i - 1] = si;
        win[i] = hp * drt[i - 1] * sf;
    }
    double acc = out[nstart - 1];
    for (int i = nstart + 1; i <= n; ++i) {
        double f = rho[i - 1] * drt[i - 1];
        if (k != 0)
            f *= ipow(r[i - 1], k);
        const double fn = hp * f;
        // The integrand at the new point is known beforehand, so the implicit rule needs no
        // prediction step.
        acc += w1 * win[1] + w2 * win[2] + w3 * win[3] + w4 * win[4] + w5 * win[5] + wn * fn;
        out[i - 1] = acc;
        win[1] = win[2];
        win[2] = win[3];
        win[3] = win[4];
        win[4] = win[5];
        win[5] = fn;
    }
}

// Z^k by the two-point recurrence into z(1..nz); z(1), z(2) from zsr (powers gam+m).
void zk_recurrence(double *z, const double *zsr, double *rho, const double *r, const double *drt,
                   double gam, double h, int k, int nterm, int n, int nz) {
    const double h24 = h / 24.0;
    // Two start values are needed because the step to point i also reads point i-2.
    for (int i = 1; i <= 2; ++i) {
        const double ri = r[i - 1];
        double p = std::pow(ri, gam + 1.0);
        double s = 0.0;
        for (int m = 1; m <= nterm; ++m) {
            s += zsr[m - 1] * p;
            p *= ri;
        }
        z[i - 1] = s;
    }
    // Leaves room for two points after p, which the four-point step reads and which must hold no
    // density. For n = 100 and nz = 110 p is 100; for nz = 101 it is 99.
    const int p = std::min(n, nz - 2);
    rho[p] = 0.0;
    rho[p + 1] = 0.0;
    auto rd = [&](int j) { return rho[j - 1] * drt[j - 1]; };
    for (int i = 3; i <= p + 1; ++i) {
        const double ri = r[i - 1];
        // Powers are taken of ratios of neighbouring radii, not of the radii themselves, so a
        // large k at a tiny r does not underflow or overflow.
        const double q1 = ipow(r[i - 2] / ri, k); // (r(i-1)/r(i))^k
        const double q0 = q1 * ipow(r[i - 3] / r[i - 2], k);
        const double q2 = ipow(r[i] / ri, k);
        // Integral over one interval from four points with weights (-1, 13, 13, -1)/24. Each value
        // is carried to r(i) by its own ratio: q0 from i-2, q1 from i-1 and q2 from i+1.
        z[i - 1] = q1 * z[i - 2] + 13.0 * h24 * (q1 * rd(i - 1) + rd(i)) -
                   h24 * (q0 * rd(i - 2) + q2 * rd(i + 1));
    }
    // This is the value at point p+1. No density lies beyond it, so Z only falls off as r^-k from
    // there.
    const double zp = z[p];
    for (int i = p + 2; i <= nz; ++i)
        z[i - 1] = ipow(r[p] / r[i - 1], k) * zp;
}

} // namespace

void INI_PREDCOR01() {
    // The weights are written once and then reused by later calls; the flag is cleared after all
    // of them are set.
    if (!predcor.first)
        return;
    const double pred[5] = {251.0, -1274.0, 2616.0, -2774.0, 1901.0};
    // Corrector (times 720, oldest first, new point's weight in entry 1): the 6-point
    // Adams-Moulton rule (27, -173, 482, -798, 1427, 475)/1440, written so that the oldest weight
    // is pred(1) - corr(1).
    const double corr[5] = {237.5, -86.5, 241.0, -399.0, 713.5};
    for (int i = 0; i < 5; ++i) {
        predcor.pred[i + 1] = pred[i];
        predcor.corr[i + 1] = corr[i];
    }
    predcor.wnew = 237.5;
    predcor.divisor = 720.0;
    predcor.nstep = 5;
    predcor.first = false;
}

void ZKFUN1(double *z, double *zsr, const double *rho, const double *rser, const double *r,
            const double *drt, double gam, double h, int k, int nterm, int n, int nz) {
    check_adams_sizes("zkfun1", n, nz);
    INI_PREDCOR01();
    for (int m = 1; m <= nterm; ++m)
        zsr[m - 1] = rser[m - 1] / (gam + k + m);
    adams_cumulative(z, rho, rser, r, drt, gam, h, k, nterm, n);
    // The integral stays constant past the last density point. The tail must be filled before the
    // division by r^k below, which turns the constant into the r^-k decay.
    const double in = z[n - 1];
    for (int i = n + 1; i <= nz; ++i)
        z[i - 1] = in;
    if (k != 0)
        for (int i = 1; i <= nz; ++i)
            z[i - 1] /= ipow(r[i - 1], k);
}

void YKFUN1(double *y, double *ysr, const double *rho, const double *rser, const double *r,
            const double *drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz) {
    check_adams_sizes("ykfun1", n, nz);
    INI_PREDCOR01();
    std::fill(ysr, ysr + nterm, 0.0);
    double asum = 0.0;
    const double r1 = r[0];
    for (int m = 1; m <= nterm; ++m) {
        // Skipping zero coefficients also avoids 0/0 when g equals k+1.
        if (rser[m - 1] == 0.0)
            continue;
        const double g = gam + m;
        // Adding the inner part 1/(g+k) and the outer part -1/(g-k-1) gives
        // -(2k+1)/((g+k)(g-k-1)), so -d is the coefficient of r^g in Y.
        const double d = (2 * k + 1) * rser[m - 1] / ((g + k) * (g - k - 1));
        asum += d * std::pow(r1, g);
        // r^(gam+m) must land on the entry for r^(k+j). With kapsum = 2, k = 0 and m = 1 this
        // gives j = 3. Terms outside 1..nterm are not stored but still count in asum.
        const int j = kapsum - k + m;
        if (j >= 1 && j <= nterm)
            ysr[j - 1] = -d;
    }

    adams_cumulative(y, rho, rser, r, drt, gam, h, k, nterm, n);
    if (k != 0)
        for (int i = 1; i <= n; ++i)
            y[i - 1] /= ipow(r[i - 1], k);

    // Inward predictor-corrector; y holds Z until overwritten by Y.
    const double hp = h / predcor.divisor;
    const double kp1 = k + 1, k21 = 2 * k + 1;
    const double *pr = predcor.pred;
    const double c1 = predcor.pred[1] - predcor.corr[1];
    const double *cr = predcor.corr;
    const double wn = predcor.wnew;
    double g[6];
    for (int j = 1; j <= 5; ++j) {
        const int i = n + 1 - j; // g[1] at n (oldest) .. g[5] at n-4
        // At the five outermost points Y is taken equal to Z, so dY/dr reduces to -k Z/r; stepping
        // inward turns the sign.
        g[j] = hp * k * y[i - 1] * drt[i - 1] / r[i - 1];
    }
    // Predict P = Y(i+1) + sum pred_j G_j, correct Y(i) = Y(i+1) + sum c_j G_j
    // - wnew h' ((k+1) P - (2k+1) Z(i)) s, s = drt/r.  P is linear in the window, so it is folded
    // into the corrector's coefficients; the newest window value enters last, which keeps the
    // recurrence's dependency chain short.
    for (int i = n - 5; i >= 1; --i) {
        const double yprev = y[i];
        // Must be read before y(i) is overwritten, since the slot still holds Z(i) while y(i+1) is
        // already Y.
        const double zi = y[i - 1];
        const double s = drt[i - 1] / r[i - 1];
        const double q = wn * hp * s;
        const double qk = q * kp1;
        const double acc = (c1 - qk * pr[1]) * g[1] + (cr[2] - qk * pr[2]) * g[2] +
                           (cr[3] - qk * pr[3]) * g[3] + (cr[4] - qk * pr[4]) * g[4] + q * k21 * zi;
        const double yi = acc + (1.0 - qk) * yprev + (cr[5] - qk * pr[5]) * g[5];
        y[i - 1] = yi;
        g[1] = g[2];
        g[2] = g[3];
        g[3] = g[4];
        g[4] = g[5];
        // The window gets the slope from the corrected value, not from the prediction, with the
        // minus sign of the inward direction.
        g[5] = -hp * s * kp1 * yi + hp * s * k21 * zi;
    }
    const double yn = y[n - 1];
    for (int i = n + 1; i <= nz; ++i)
        y[i - 1] = ipow(r[n - 1] / r[i - 1], k) * yn;
    // y(1) + asum is what remains of Y(r1) after the series terms are taken away, the pure r^(k+1)
    // part. Dividing by r1^(k+1) gives its constant.
    ysr[0] += (y[0] + asum) / ipow(r1, k + 1);
}

void ZKFUN2(double *z, double *zsr, double *rho, const double *rser, const double *r,
            const double *drt, double gam, double h, int k, int nterm, int n, int nz) {
    check_recurrence_sizes("zkfun2", n, nz);
    for (int m = 1; m <= nterm; ++m)
        zsr[m - 1] = rser[m - 1] / (gam + k + m);
    zk_recurrence(z, zsr, rho, r, drt, gam, h, k, nterm, n, nz);
}

void YKFUN2(double *y, double *ysr, double *rho, const double *rser, const double *r,
            const double *drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz) {
    check_recurrence_sizes("ykfun2", n, nz);
    constexpr int maxterm = 64;
    double zs[maxterm] = {};
    // The local coefficient array has a fixed size, so at most 64 terms are used.
    const int nt = std::min(nterm, maxterm);
    double asum = 0.0;
    const double r1 = r[0];
    std::fill(ysr, ysr + nterm, 0.0);
    for (int m = 1; m <= nt; ++m) {
        if (rser[m - 1] == 0.0)
            continue;
        const double g = gam + m;
        zs[m - 1] = rser[m - 1] / (g + k);
        const double w = zs[m - 1] * (2 * k + 1) / (g - k - 1);
        asum += w * std::pow(r1, g);
        const int j = kapsum - k + m;
        if (j >= 1 && j <= nterm)
            ysr[j - 1] = -w;
    }
    // Has to run before the outer part: it puts Z into y and sets the zeros behind p that the
    // inward loop reads.
    zk_recurrence(y, zs, rho, r, drt, gam, h, k, nt, n, nz);

    // Outer part W(r) = r^(k+1) int_r^inf s^-(k+1) rho ds, inward from W(p) = 0.
    const double h24 = h / 24.0;
    const int p = std::min(n, nz - 2);
    const int k1 = k + 1;
    auto rd = [&](int j) { return rho[j - 1] * drt[j - 1]; }; // rho(p+1) = 0 already
    double w = 0.0;
    // Starts at p-1 because W(p) = 0 leaves y(p) as it is, and stops at 2 because the formula
    // needs a point on the inner side.
    for (int i = p - 1; i >= 2; --i) {
        const double ri = r[i - 1];
        const double q1 = ipow(ri / r[i], k1);            // (r(i)/r(i+1))^(k+1)
        const double q2 = q1 * ipow(r[i] / r[i + 1], k1); // (r(i)/r(i+2))^(k+1)
        const double qm = ipow(ri / r[i - 2], k1);        // (r(i)/r(i-1))^(k+1)
        w = q1 * w + 13.0 * h24 * (q1 * rd(i + 1) + rd(i)) -
            h24 * (q2 * rd(i + 2) + qm * rd(i - 1));
        y[i - 1] += w;
    }
    {
        const double q2 = ipow(r1 / r[1], k1), q3 = ipow(r1 / r[2], k1), q4 = ipow(r1 / r[3], k1);
        // Point 1 has no inner neighbour, so the last interval uses the one-sided weights (9, 19,
        // -5, 1)/24, which again add up to 1.
        w = q2 * w + h24 * (9.0 * rd(1) + 19.0 * q2 * rd(2) - 5.0 * q3 * rd(3) + q4 * rd(4));
        y[0] += w;
    }
    const double s = y[0] + asum;
    // The division by r1^(k+1) is done in logarithms because that power can underflow: r1 = 1e-6
    // with k = 59 would be 1e-360. Zero is left out since it has no logarithm, and the sign is put
    // back afterwards.
    if (s != 0.0)
        ysr[0] += std::copysign(std::exp(std::log(std::fabs(s)) - k1 * std::log(r1)), s);
}

} // namespace krv
