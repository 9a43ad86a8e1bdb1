#pragma once
// Gauss quadrature rules, interpolation, linear systems, linear least squares and Chebyshev
// evaluation.
//
// Array arguments follow the Fortran convention: a pointer to the first element (for an
// FArray: a.ptr(1) or a.ptr(1, 1)), 1-based inside; matrices are column-ordered with the
// leading dimension given (np, npc).  Failures are fatal reports naming the routine.

namespace krv {

// Gauss-Legendre abscissae x(1..n) (ascending) and weights w(1..n) on [x1, x2].
void GAULEG(double x1, double x2, double* x, double* w, int n);
// Gauss-Laguerre abscissae and weights for the weight x^alf e^(-x) on [0, inf).
void GAULAG(double* x, double* w, int n, double alf);

// Neville interpolation through (xa(i), ya(i)), i = 1..n: value y at x and error estimate dy.
void POLINT(const double* xa, const double* ya, int n, double x, double& y, double& dy);
// Coefficients cof(1..n) (lowest power first) of the polynomial through the n points.
void POLCOF(const double* xa, const double* ya, int n, double* cof);

// Gauss-Jordan elimination with full pivoting: a(np, np) is replaced by its inverse, the m
// columns of b(np, mp) by the solutions of a x = b.
void GAUSSJ(double* a, int n, int np, double* b, int m, int mp);
// LU decomposition in place (Crout, implicit partial pivoting): row permutation indx(1..n),
// parity d = +-1; iflag = 1 for a singular matrix (a zero row or a zero pivot), 0 otherwise.
void LUDCMP(double* a, int n, int np, int* indx, double& d, int& iflag);
// Solves a x = b with the factors of LUDCMP; b(1..n) becomes x.
void LUBKSB(const double* a, int n, int np, const int* indx, double* b);

// Basis functions of a linear fit: fills afunc(1..ma) with the basis values at x.
using LfitBasis = void (*)(double x, double* afunc, int ma);
// Linear least squares of y(i) +- sig(i) in the basis funcs for the coefficients a(j) with
// ia(j) != 0 (the others held at their input values); covar(npc, npc) gets the covariance
// matrix, chisq the chi-square.
void LFIT(const double* x, const double* y, const double* sig, int ndat, double* a, const int* ia,
          int ma, double* covar, int npc, double& chisq, LfitBasis funcs);
// Spreads the mfit x mfit covariance block over the ma parameters (zero for fixed ones).
void COVSRT(double* covar, int npc, int ma, const int* ia, int mfit);

// sum_{k=1..m} c(k) T_{k-1}(y) - c(1)/2 with y = (2x - a - b) / (b - a), for a <= x <= b.
double CHEBEV(double a, double b, const double* c, int m, double x);
// Temme's auxiliary functions for |x| <= 1/2: gam1, gam2, 1/Gamma(1+x), 1/Gamma(1-x).
void BESCHB(double x, double& gam1, double& gam2, double& gampl, double& gammi);

}  // namespace krv
