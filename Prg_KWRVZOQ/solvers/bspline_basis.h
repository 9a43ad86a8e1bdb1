#pragma once
// The B-spline basis in a spherical box whose edge is a grid point: the knot sequence on the
// radial grid, de Boor's primitives, the Gauss quadrature per knot interval, the five basis
// matrices of Mod_defspline, projections of grid functions on the basis, and the Dirac spectrum
// of one kappa in the basis.
//
// Array arguments are passed as the address of element 1 and are 1-based inside: knots t(1..n+k),
// coefficients bcoef(1..n), grid functions f(1..nf), r(1..npts).
namespace krv {

// ---- knots and de Boor's primitives ----

// Knots t(1..n+k) of n splines of order k with the box edge at grid point nlast: k-fold knot at
// 0, five knots from r(1) to r(nuc), interior knots on grid points spaced evenly in grid index,
// k-fold knot at r(nlast).  Refuses k outside 2..15 and n outside k+5..60 (fatal).
void MKGRID(int n, int k, int nlast, double* t);

// biatx(1..jhigh): the jhigh B-splines of order jhigh that do not vanish on [t(left),
// t(left+1)) at x.  index = 2 continues the previous call (same x, left) to the higher order.
void BSPLVB(const double* t, int jhigh, int index, double x, int left, double* biatx);

// Values and derivatives at x of the k B-splines non-zero on interval left:
// dbiatx(i, m) = (m-1)-th derivative of B_{left-k+i}, m = 1..max(1, min(nderiv, k)), column
// stride 15 whatever k is.  a is the caller's 15 x 15 workspace of the derivative recurrence.
// k <= 15.
void BSPLVD(const double* t, int k, double x, int left, double* a, double* dbiatx, int nderiv);

// jderiv-th derivative at x of sum_i bcoef(i) B_i (n splines of order k <= 20); 0 outside
// [t(1), t(n+k)) and so at the box edge itself.
double BVALUE(const double* t, const double* bcoef, int n, int k, double x, int jderiv);

// left with xt(left) <= x < xt(left+1) (mflag 0); x < xt(1): left 1, mflag -1; x >= xt(lxt):
// left lxt, mflag 1.  Starts from the interval found last.
void INTERV(const double* xt, int lxt, double x, int& left, int& mflag);

// ---- quadrature and basis matrices (Mod_defspline) ----

// Gauss points of every knot interval of positive length and the grid interval of each point.
// Refuses the same sizes as MKGRID.
void INISPL(const double* t, int n, int k);
// Overlap, derivative, 1/r, potential and r matrices for the potential in v / ser_v.
void SETMAT(int n, int k, const double* t);
// Potential energy V (hartree) at xspl(m, l): from the origin series of v below r(1), else by
// INTERP of v.
double VFSPL(int l, int m);
// val = f (grid points 1..nf, nf >= 8) at xspl(m, l) by 8-point Lagrange interpolation.
void INTERP(const double* f, int nf, double& val, int l, int m);
// b(i) = int B_i f dr, f on grid points 1..nf (0 beyond; nf < 8: no grid part), f = r^g
// sum_j fser(j) r^(j-1) below r(1).  Needs SETMAT for the same basis (it reads sbi).
void PROSPL(const double* f, const double* fser, double g, int nf, double* b, const double* t,
            const double* r, int n, int k);

// ---- the Dirac spectrum ----

// The 2n eigenvalues ev (ascending, hartree, rest mass excluded) and eigenvectors vec (leading
// dimension 120; rows 1..n the B-coefficients of P, n+1..2n those of Q) of the Dirac matrix of
// kappa in the potential SETMAT left in vmat; c the speed of light.  B is Mod_defspline.bmat.
void SDHSPL(int n, int kappa, double* ev, double* vec, double c);

}  // namespace krv
