#pragma once
// Calculus on functions tabulated on the radial grid: t uniform with step h, radii r(i),
// drt(i) = dr/dt.  A radial function is held as its values f(1..n) and its origin series
// f(r) = sum_{k=1..nterm} a(k) r^(gam+k-1) for 0 < r <= r(1).
//
// Arrays are passed by the address of their element (1): f[i-1] is f(i).  These kernels keep no
// state, allocate nothing and read no shared module; they sit in the inner loops of the SCF.
#include "Prg_GenUtils/farray.h"

namespace krv {

// End-correction table of the trapezoid rule, rows nq = 1..14: weights w(nq, 1..nq) (the last one
// belongs to the end point, the first to the innermost corrected point) and divisor D(nq).
constexpr int endcor_max = 14;
extern const double endcor_weights[endcor_max + 1][endcor_max + 1]; // [nq][j], 1-based
extern const double endcor_divisors[endcor_max + 1];                // [nq], 1-based

// Derivative of f at every grid point.  df(1..3) from the origin series (d/dr whatever mode);
// points 4..n-3 by the central 7-point rule, n-2..n by the backward 7-point rule; when
// 8 <= jpt <= n-3, df(jpt) is replaced by the backward rule over jpt-6..jpt (the inside of the
// nucleus).  mode < 0: d/dr (divided by drt); mode > 0: divided by r; mode 0: d/dt.
// df(1..max(n, nz)) is cleared first.  Needs n >= deriva_min_points (fatal report otherwise).
constexpr int deriva_min_points = 9;
void DERIVA(const double *f, const double *a, double gam, double *df, const double *r,
            const double *drt, double h, int n, int nz, int nterm, int mode, int jpt);

// Integral of r^l f(r) from r(ja) to r(jb) (plus the origin series from 0 to r(1) when ja = 1)
// by end-corrected trapezoid rules of order <= 8, on segments cut at the break indices b1 and b2.
// Side effect: f(ja..jb) becomes f r^l drt.  Returns 0 (f untouched) when jb <= ja.
double VINT8P(double *f, const double *a, double gam, int l, int ja, int jb, int b1, int b2,
              const double *r, const double *drt, double h, int nterm);
// Order of the end correction used on a segment of m intervals.
int vint8p_order(int m);

// Integral of f from point na to point nb of a uniform mesh of step h, end-corrected trapezoid
// rule of order nq (1..14).  Needs nb - na + 1 >= 2 nq.  na = nb: a warning and 0.
double RINT(const double *f, int na, int nb, int nq, double h);

// Convenience forms for the 1-based module vectors.
inline void DERIVA(const FArray<double, 1> &f, const FArray<double, 1> &a, double gam,
                   FArray<double, 1> &df, const FArray<double, 1> &r, const FArray<double, 1> &drt,
                   double h, int n, int nz, int nterm, int mode, int jpt) {
    DERIVA(f.data(), a.data(), gam, df.data(), r.data(), drt.data(), h, n, nz, nterm, mode, jpt);
}
inline double VINT8P(FArray<double, 1> &f, const FArray<double, 1> &a, double gam, int l, int ja,
                     int jb, int b1, int b2, const FArray<double, 1> &r,
                     const FArray<double, 1> &drt, double h, int nterm) {
    return VINT8P(f.data(), a.data(), gam, l, ja, jb, b1, b2, r.data(), drt.data(), h, nterm);
}

} // namespace krv
