#pragma once
// Spherical Bessel and Neumann functions, Bessel functions of fractional order, Gamma and
// ln Gamma, and the accelerated alternating series used for the Fermi-distribution moments.
//
// Sign convention: the Neumann result yn of BESSJY and SPHBES is n_n(x) = -y_n(x), so that
// n_0(x) = cos x / x and n_1(x) = (cos x + x sin x) / x^2.

namespace krv {

// jn = j_n(x), yn = -y_n(x) for n >= 0 (both 0 for n < 0).  x < 1: nested series; x >= 1:
// Rayleigh's closed forms for n <= 7, SPHBES above.
void BESSJY(int n, double x, double& jn, double& yn);

// c(1..nterm) with j_n(x r) = sum_i c(i) r^(n+i-1): c(2k+1) = (-1)^k x^(n+2k) /
// ((2k)!! (2n+2k+1)!!), even entries 0.
void CBESSJ(int n, double x, double* c, int nterm);

// sj = j_n(x), sy = -y_n(x) from the Bessel functions of order n + 1/2; n >= 0, x > 0.
void SPHBES(int n, double x, double& sj, double& sy);

// J_nu(x), Y_nu(x) and their derivatives for x > 0, nu >= 0 (Steed's method with Temme's series
// for x < 2).
void BESSJY2(double x, double xnu, double& rj, double& ry, double& rjp, double& ryp);

// Gamma(x) and ln Gamma(x) for x > 0 (Stirling series after raising the argument above 7).
double GAMMA(double x);
double GAMMLN(double x);

// S(x, n) = sum_{k>=1} (-1)^(k+1) x^k / k^n for 0 <= x <= 1, n >= 1, accelerated by Aitken's
// process, with a quadrature estimate of the tail when the acceleration is too slow (n <= 5).
double AITSUM(double x, int n);

}  // namespace krv
