/*
 * Differentiates and integrates functions tabulated on the radial grid, with the stretch below
 * r(1) taken from the origin series. Both integrators end in the same corrected trapezoid sum,
 * which leaves out the step, so each multiplies by h itself. VINT8P picks the order for each
 * segment from its length, while RINT takes the order from the caller and checks it against the
 * number of points. DERIVA stands apart and uses difference formulas of its own.
 */
#include "Prg_MathTRX/grid_calculus.h"

#include <algorithm>
#include <cmath>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

// Row nq holds w(nq, 1..nq); the last weight is the end point's.
const double endcor_weights[endcor_max + 1][endcor_max + 1] = {
    {},
    {0, 1},
    {0, 2, 1},
    {0, 23, 28, 9},
    {0, 25, 20, 31, 8},
    {0, 1413, 1586, 1104, 1902, 475},
    {0, 1456, 1333, 1746, 944, 1982, 459},
    {0, 119585, 130936, 89437, 177984, 54851, 176648, 36799},
    {0, 122175, 111080, 156451, 46912, 220509, 29336, 185153, 35584},
    {0, 7200319, 7783754, 5095890, 12489922, -1020160, 16263486, 261166, 11532470, 2082753},
    {0, 7305728, 6767167, 9516362, 1053138, 18554050, -7084288, 20306238, -1471442, 11965622,
     2034625},
    {0, 952327935, 1021256716, 636547389, 1942518504, -1065220914, 3897945600, -2145575886,
     3373884696, -454944189, 1637546484, 262747265},
    {0, 963053825, 896771060, 1299041091, -196805736, 3609224754, -3398609664, 6231334350,
     -3812282136, 4207237821, -732728564, 1693103359, 257696640},
    {0, 5206230892907, 5551687979302, 3283609164916, 12465244770050, -13155015007785,
     39022895874876, -41078125154304, 53315213499588, -32865015189975, 28323664941310,
     -5605325192308, 9535909891802, 1382741929621},
    {0, 5252701747968, 4920175305323, 7268021504806, -3009613761932, 28198302087170,
     -41474518178601, 76782233435964, -78837462715392, 81634716670404, -48598072507095,
     34616887868158, -7321658717812, 9821965479386, 1360737653653},
};

// Row and divisor belong together. For nq = 3 the weights give (23 + 28 + 9)/24 = 2.5 per end, so
// a constant 1 over N points sums to 5 + (N - 6) = N - 1, the number of intervals.
const double endcor_divisors[endcor_max + 1] = {
    0,      2,       2,       24,        24,        1440,          1440,         120960,
    120960, 7257600, 7257600, 958003200, 958003200, 5230697472000, 5230697472000};

namespace {

constexpr int vint8p_max_order = 8;

// x^l for an integer l (l may be negative).
inline double ipow(double x, int l) {
    if (l == 0)
        return 1.0;
    // Binary powering: for l = 5 (binary 101) p picks up x and then x^4. A negative l is handled
    // by one reciprocal at the end.
    unsigned e = static_cast<unsigned>(l < 0 ? -l : l);
    double base = x, p = 1.0;
    while (e) {
        if (e & 1u)
            p *= base;
        base *= base;
        e >>= 1;
    }
    return l < 0 ? 1.0 / p : p;
}

// Trapezoid sum with end corrections of order nq over the points s..e of g (1-based), without
// the factor h.
inline double corrected_sum(const double *g, int s, int e, int nq) {
    const double *w = endcor_weights[nq];
    double ends = 0.0;
    // k counts inward from both ends at once: k = 1 takes the end points with w[nq], k = nq the
    // innermost corrected points with w[1]. The range must hold at least 2 nq points, or the two
    // end zones overlap and points are counted twice.
    for (int k = 1; k <= nq; ++k)
        ends += w[nq + 1 - k] * (g[s + k - 2] + g[e - k]);
    double mid = 0.0;
    for (int i = s + nq; i <= e - nq; ++i)
        mid += g[i - 1];
    return ends / endcor_divisors[nq] + mid;
}

} // namespace

void DERIVA(const double *f, const double *a, double gam, double *df, const double *r,
            const double *drt, double h, int n, int nz, int nterm, int mode, int jpt) {
    if (n < deriva_min_points) {
        NameGuard guard("deriva");
        WR_ERI(true, true, "n", n,
               " DERIVA needs at least 9 grid points (the end rules reach 6 points back)");
    }
    auto F = [f](int i) { return f[i - 1]; };
    // The clearing has to come first, because the rules below add into df.
    const int nclear = std::max(n, nz);
    std::fill(df, df + nclear, 0.0);

    // Points 1..3 from the origin series, d/dr.
    if (nterm >= 1) {
        for (int i = 1; i <= 3; ++i) {
            const double ri = r[i - 1];
            // The term a(k) r^(gam+k-1) has the derivative a(k) (gam+k-1) r^(gam+k-2), so the
            // running power starts at gam-1.
            double p = std::pow(ri, gam - 1.0);
            double s = 0.0;
            for (int k = 1; k <= nterm; ++k) {
                s += a[k - 1] * (gam + k - 1) * p;
                p *= ri;
            }
            df[i - 1] += s;
        }
    }
    const double c = 1.0 / (60.0 * h);
    for (int i = 4; i <= n - 3; ++i)
        df[i - 1] +=
            (45.0 * (F(i + 1) - F(i - 1)) - 9.0 * (F(i + 2) - F(i - 2)) + (F(i + 3) - F(i - 3))) *
            c;
    auto backward = [&](int i) {
        return (147.0 * F(i) - 360.0 * F(i - 1) + 450.0 * F(i - 2) - 400.0 * F(i - 3) +
                225.0 * F(i - 4) - 72.0 * F(i - 5) + 10.0 * F(i - 6)) *
               c;
    };
    // The backward rule reaches i-6. With the smallest n = 9 the first point here is 7, which
    // reads exactly down to point 1.
    for (int i = std::max(n - 2, 4); i <= n; ++i)
        df[i - 1] += backward(i);
    // Assigned, not added, because the central rule has already filled this point.
    if (jpt >= 8 && jpt <= n - 3)
        df[jpt - 1] = backward(jpt);

    if (mode < 0) {
        // Starts at 4 because points 1..3 are already d/dr from the series.
        for (int i = 4; i <= n; ++i)
            df[i - 1] /= drt[i - 1];
    } else if (mode > 0) {
        for (int i = 4; i <= n; ++i)
            df[i - 1] /= r[i - 1];
    }
}

int vint8p_order(int m) {
    // Two correction zones of nq points must fit into m + 1 points, hence m/2. An order that
    // divides m is lowered by one: m = 16 gives 7, m = 17 gives 8, and m = 1 or 2 ends at 1.
    int nq = std::min(vint8p_max_order, m / 2);
    if (nq > 0 && m % nq == 0)
        nq -= 1;
    return std::max(nq, 1);
}

double VINT8P(double *f, const double *a, double gam, int l, int ja, int jb, int b1, int b2,
              const double *r, const double *drt, double h, int nterm) {
    if (jb <= ja)
        return 0.0;
    if (l == 0) {
        for (int i = ja; i <= jb; ++i)
            f[i - 1] *= drt[i - 1];
    } else {
        for (int i = ja; i <= jb; ++i)
            f[i - 1] *= ipow(r[i - 1], l) * drt[i - 1];
    }

    double s0 = 0.0;
    if (ja == 1) {
        double g = gam + l;
        for (int k = 1; k <= nterm; ++k) {
            // Raised before use, so g = gam + l + k, the exponent after integrating r^l times term
            // k.
            g += 1.0;
            if (a[k - 1] != 0.0)
                s0 += a[k - 1] * std::pow(r[0], g) / g;
        }
    }

    auto segment = [&](int s, int e) { return corrected_sum(f, s, e, vint8p_order(e - s)); };
    double t = 0.0;
    int s = ja;
    bool done = false;
    if (b1 > ja) {
        const int e = std::min(b1, jb);
        t += segment(s, e);
        s = e;
        // Without this flag a later break beyond jb would add segment(jb, jb), which is not zero:
        // order 1 on a single point returns f(jb).
        done = jb <= b1;
    }
    if (!done && b2 > s) {
        const int e = std::min(b2, jb);
        t += segment(s, e);
        s = e;
        done = jb <= b2;
    }
    if (!done && jb > s)
        t += segment(s, jb);
    // Only the trapezoid part lacks the step; s0 is already an integral in r.
    return h * t + s0;
}

double RINT(const double *f, int na, int nb, int nq, double h) {
    if (nq < 1 || nq > endcor_max) {
        listing(" RINT called with a wrong value of argument nq=" + fmt::I(nq, 5));
        WR_TRMATH();
    }
    // Written as a negation so that a NaN step is reported too.
    if (!(h > 0.0)) {
        listing(" RINT called with a wrong value of argument h=" + fmt::ES(h, 15, 7));
        WR_TRMATH();
    }
    if (nb < na) {
        listing(" RINT called with wrong value(s) of argument(s) na and/or nb=" + fmt::I(na, 5) +
                fmt::I(nb, 5));
        WR_TRMATH();
    }
    if (na == nb) {
        listing(" ******** Warning RINT called with na=nb=" + fmt::I(na, 5));
        listing(" return value will be zero, is really what you want?? ********");
        return 0.0;
    }
    // For na = 1, nb = 10 the order 5 just fits and leaves no middle points; order 6 would need 12
    // points.
    if (nb - na + 1 < 2 * nq) {
        listing(" RINT called with too few points for the order: nb-na+1 must be at least 2*nq,"
                " na, nb, nq=" +
                fmt::I(na, 5) + fmt::I(nb, 5) + fmt::I(nq, 5));
        WR_TRMATH();
    }
    return h * corrected_sum(f, na, nb, nq);
}

} // namespace krv
