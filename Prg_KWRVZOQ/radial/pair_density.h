#pragma once
// Pair densities of two stored orbitals and their Hartree functions Y^k / Z^k (and the inward
// part T^k) with origin series.  The pair density stays in the work vector sq (series ser_sq,
// leading power gam_sq, np_sq points) and YZKRDF's result in sp / ser_sp until the next user of
// these work vectors, so callers can reuse either.
#include "Prg_GenUtils/farray.h"

namespace krv {

// rho = P_i P_j + Q_i Q_j on 1..min(np_i, np_j), 0 beyond up to npts; series and power of the
// product; np = the point count.
void WPRRDF(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j);
// The cross density rho = P_i Q_j in the same way.
void WPRRDF2(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j);

// Pair density into sq, then its Y^k (mode >= 0) or Z^k (mode < 0) into sp / ser_sp.  i > 0:
// mode 0 the density P_i P_j + Q_i Q_j, any other mode the cross density P_i Q_j.  i <= 0: the
// caller's density already in sq / ser_sq, of j points and leading power k + 2.  With regul_mag
// set, the density series is regularised for the magnetic interaction (REGULMAGK) and starts
// k powers higher (gam_sq and the kapsum passed to the Y^k kernel both raised by k).
void YZKRDF(int i, int j, int k, int mode);

// Cross density (or the caller's, i <= 0) and, on request, its Y^k, Z^k and T^k by the
// recurrence kernels; a function not requested is zero on all npts points with a zero series.
void TYZKRDF(int i, int j, int k, FArray<double, 1>& t, FArray<double, 1>& y, FArray<double, 1>& z,
             FArray<double, 1>& tser, FArray<double, 1>& yser, FArray<double, 1>& zser, bool want_t,
             bool want_y, bool want_z);

// T^k(r) = r^(k+1) int_r^inf s^-(k+1) rho(s) ds (the inward part of Y^k), on 1..min(n, nz-2);
// rho(L+1), rho(L+2) are set to 0.  Arrays by the address of their element (1); the series
// convention is that of YKFUN1 (entry j multiplies r^(k+j) when gam = kapsum).
void TKFUN2(double* t, double* tser, double* rho, const double* rser, const double* r,
            const double* drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz);

// The n = 10 coefficients of the regularising series of multipole k at scale x: coef(m) =
// c(k, m) / x^(m-1) * x^-k (k = -1: (x, 0, ..., 0)).  k < -1 is a fatal report.
void REGULMAGK(double x, FArray<double, 1>& coef, int k, int n);

// Table of c(k, m): rows k = -1..10 (row 10 serves every k >= 10), m = 1..10.
extern const double regulmagk_table[12][10];

}  // namespace krv
