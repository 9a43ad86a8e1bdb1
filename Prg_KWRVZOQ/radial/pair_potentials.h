#pragma once
// Pair densities of stored orbitals and their Hartree functions Y^k, Z^k and T^k with the origin
// series.  The last pair density stays in sq / ser_sq / gam_sq / np_sq (Mod_RadMesh,
// origin_series) and the last Y^k or Z^k in sp / ser_sp, so that callers can reuse them.
#include "Prg_GenUtils/farray.h"

namespace krv {

// Kernel switch: the integration kernels are used while r(1)^(k+1) stays above this value.
constexpr double yk_direct_min = 1.0e-100;

// rho = P_iP_j + Q_iQ_j on 1..min(np_i, np_j), zero beyond up to npts; ser its series, pow its
// leading power gam_i + gam_j, np the point count.
void WPRRDF(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j);
// The cross density rho = P_iQ_j, likewise.
void WPRRDF2(FArray<double, 1>& rho, FArray<double, 1>& ser, double& pow, int& np, int i, int j);

// Pair density into sq (mode 0: P_iP_j + Q_iQ_j, otherwise P_iQ_j), then its Y^k (mode >= 0)
// or Z^k (mode < 0) into sp.  i <= 0: the caller's density in sq / ser_sq, leading power k + 2,
// j points.  With regul_mag set the density series is regularised for the magnetic interaction.
void YZKRDF(int i, int j, int k, int mode);

// The cross density P_iQ_j (or the caller's density for i <= 0, as in YZKRDF), then on request
// Y^k into y, Z^k into z and T^k into t (recurrence kernels); a function not requested is zero
// on all npts points with a zero series.
void TYZKRDF(int i, int j, int k, FArray<double, 1>& t, FArray<double, 1>& y, FArray<double, 1>& z,
             FArray<double, 1>& tser, FArray<double, 1>& yser, FArray<double, 1>& zser, bool want_t,
             bool want_y, bool want_z);

// T^k(r) = r^(k+1) int_r^inf s^-(k+1) rho(s) ds, the inward part of Y^k, on 1..nz.  tser entry
// j multiplies r^(k+j) when gam = kapsum.  Sets rho(L+1) = rho(L+2) = 0, L = min(n, nz-2).
// Arrays by the address of element 1.
void TKFUN2(double* t, double* tser, double* rho, const double* rser, const double* r,
            const double* drt, double gam, int kapsum, double h, int k, int nterm, int n, int nz);

// Coefficients coef(1..n) of the regularising factor y^k e^y / (1 + y^k e^y), y = r/x, of
// multipole k, as a series in r after the factor r^k (k = -1: coef = (x, 0, ..., 0)).  k < -1 is
// a fatal report.
void REGULMAGK(double x, double* coef, int k, int n);

}  // namespace krv
