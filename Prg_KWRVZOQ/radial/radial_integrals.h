#pragma once
// Radial integrals of products of tabulated functions, each with its 10-term origin series:
// the product is built on the grid in the shared scratch `work` (Mod_RadMesh) and the product
// series in `ser_work` (origin_series), and both go to the end-corrected quadrature VINT8P
// (break index npnuc).  Integrals run from the origin; l is the integer power of r in the
// integrand, b2 the second break index of VINT8P.  Callers keep nothing in `work` across calls.
#include "Prg_GenUtils/farray.h"

namespace krv {

// int_0^r(n) r^l (P^2 + Q^2) dr of one orbital given as p, q with series ps, qs (power gam).
double SDIIN2(const FArray<double, 1>& p, const FArray<double, 1>& ps, const FArray<double, 1>& q,
              const FArray<double, 1>& qs, double gam, int n, int l, int b2);

// int r^l (p1 p2 + q1 q2) dr over min(np1, np2) points; series powers gam1, gam2.
double SDIIN4(const FArray<double, 1>& p1, const FArray<double, 1>& s1, const FArray<double, 1>& q1,
              const FArray<double, 1>& t1, const FArray<double, 1>& p2, const FArray<double, 1>& s2,
              const FArray<double, 1>& q2, const FArray<double, 1>& t2, double gam1, double gam2,
              int np1, int np2, int l, int b2);

// int_0^r(n) r^l f g dr for any real leading powers: grid part by VINT8P without series, the
// origin part added in closed form with the powers split as r(1)^(e/2) r(1)^(e/2), so that
// r(1)^e itself is never formed.
double SDIIC2(const FArray<double, 1>& f, const FArray<double, 1>& fs, const FArray<double, 1>& g,
              const FArray<double, 1>& gs, double gamf, double gamg, int n, int l, int b2);

// int from r(i1) to r(i2) of r^l f g dr; the origin part is added (as in SDIIC2) when i1 = 1.
double SDIPP2(const FArray<double, 1>& f, const FArray<double, 1>& fs, const FArray<double, 1>& g,
              const FArray<double, 1>& gs, double gamf, double gamg, int i1, int i2, int l, int b2);

// As SDIIN4, returned in two parts: grid (quadrature without series) and series (the full
// 19-term product series of the two 10-term pairs integrated from 0 to r(1)).  For functions
// whose series are not truncated products (B-spline rebuilt orbitals).
void SDIIN4A(double& grid, double& series, const FArray<double, 1>& p1, const FArray<double, 1>& s1,
             const FArray<double, 1>& q1, const FArray<double, 1>& t1, const FArray<double, 1>& p2,
             const FArray<double, 1>& s2, const FArray<double, 1>& q2, const FArray<double, 1>& t2,
             double gam1, double gam2, int np1, int np2, int l, int b2);

// General orbital integral with power r^k.  mode >= 5: caller's integrand in sq/ser_sq (power w,
// j points); 4: p^2 + q^2 of the working solution (power 2w, j points); 3: working solution
// (p, q, power w) against stored orbital i (P) and j (Q); 1: P_iP_j + Q_iQ_j; 2: P_iQ_j;
// -1: (P_iP_j + Q_iQ_j) sp; 0, -2 and below: P_iQ_j sp, sp with series ser_sp of power w.
// Modes 1, 2 and <= 0 leave P_i in p and Q_j in q (and P_j, Q_i in hp, hq when |mode| = 1,
// i != j); mode 3 leaves P_i in hp and Q_j in hq.
double DSORDF(int i, int j, int k, int mode, double w);

// Listing table of the overlaps of all pairs of orbitals with equal kappa and particle kind.
void OVERDF();

}  // namespace krv
