#pragma once
// Hartree functions of a radial density rho on the radial grid (uniform t, step h; radii r,
// dr/dt in drt), each with the origin series of the result:
//   Z^k(r) = r^-k int_0^r s^k rho(s) ds,
//   Y^k(r) = Z^k(r) + r^(k+1) int_r^inf s^-(k+1) rho(s) ds.
// The density is rho(1..n) with origin series rser(1..nterm), leading power gam:
// rho(r) = sum_m rser(m) r^(gam+m-1) for r <= r(1).  Results fill 1..nz (nz >= n).
// Z^k series: zsr(m) multiplies r^(gam+m).  Y^k series: entry j multiplies r^(k+j) when
// gam = kapsum (entry 1 the constant of the r^(k+1) term).
//
// YKFUN1/ZKFUN1: 6-point Adams-Moulton cumulative integral and, for Y^k, an inward 5-step Adams
// predictor-corrector on dY/dr = ((k+1) Y - (2k+1) Z)/r.  YKFUN2/ZKFUN2: two-point recurrences
// with the ratios (r(i-1)/r(i))^k and (r(i)/r(i+1))^(k+1), safe for large k at small r.
// Arrays are passed by the address of their element (1).
namespace krv {

// Adams predictor-corrector weights shared with the radial solvers (times 720, oldest first).
struct predcor_t {
    double pred[6] = {};  // pred[1..5] = 251, -1274, 2616, -2774, 1901
    double corr[6] = {};  // corr[1..5] = 237.5, -86.5, 241, -399, 713.5; the corrector takes the
                          // oldest point's weight as pred[1] - corr[1] = 13.5
    double wnew = 0.0;    // weight of the new point, 237.5
    double divisor = 0.0; // 720
    int nstep = 0;        // start points, 5
    bool first = true;    // not yet filled
};
inline predcor_t predcor;

void INI_PREDCOR01();

// Minimum sizes of YKFUN1/ZKFUN1 (fatal report otherwise): n >= 6 density points, nz >= n.
constexpr int ykfun1_min_points = 6;

void YKFUN1(double *y, double *ysr, const double *rho, const double *rser, const double *r,
            const double *drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz);
void ZKFUN1(double *z, double *zsr, const double *rho, const double *rser, const double *r,
            const double *drt, double gam, double h, int k, int nterm, int n, int nz);
// The recurrences set rho(p+1) = rho(p+2) = 0, p = min(n, nz-2); they need min(n, nz-2) >= 3.
void YKFUN2(double *y, double *ysr, double *rho, const double *rser, const double *r,
            const double *drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz);
void ZKFUN2(double *z, double *zsr, double *rho, const double *rser, const double *r,
            const double *drt, double gam, double h, int k, int nterm, int n, int nz);

} // namespace krv
