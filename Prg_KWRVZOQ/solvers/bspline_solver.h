#pragma once
// The B-spline orbital solver of the SCF (method 5): the orbital's inhomogeneous Dirac equation
// expanded in the spline spectrum of its kappa, with Lagrange multipliers that keep it
// orthogonal to up to ten orbitals coupled to it with pair code 5; the norm function of that
// expansion and the search for its norm-1 energies.  Work data in Mod_defspline.
namespace krv {

// Norm function of the expansion at energy e: fval = Norm(e) - 1, dfval = dNorm/dE,
// ymin = min(ymin, Norm(e)); with constraints also alamda(is, 1..ilamda, js) = the multipliers
// at e (is, js from Mod_defspline).
void IDFNOR(double e, double& fval, double& dfval, double& ymin);

// All norm-1 energies in the gaps between eps(n+g-1) and eps(n+g), g = 1..mtop-n: eroot,
// iroot, rnorm (2 x 60, column g) as described with Mod_defspline; elow the lower end of the
// first gap.
void FNDNOR(double* eroot, int* iroot, int mtop, double* rnorm, double& elow, double& ymin);

// Function of RTSAFE: value f and derivative df at x (ymin as IDFNOR's).
using RootFunction = void (*)(double x, double& f, double& df, double& ymin);
// Root of funcd in [x1, x2] by Newton steps kept inside the bracket, bisection where a Newton
// step would leave it or not shrink fast enough; converged when |dx/x| < xacc.  iexit: 1 the
// bisection could not move, 2 the Newton step did not change x, 3 converged, 4 100 iterations
// (a counted report).  No sign change between the ends is fatal.
double RTSAFE(RootFunction funcd, double x1, double x2, double xacc, double& ymin, int& iexit);

// Shell sort of a(1..nn) ascending, the same permutation applied to ib and ic.
void SHLKRV(int nn, double* a, int* ib, int* ic);

// The root SDISPL takes from the root table of Mod_defspline (gaps 1..mbound-n): the lowest
// root above emin, or with a root ordinal iasolv(iorb) > 1 that root of the sorted list (the
// highest one, with a listing line, when there are fewer).  ir < 0 when there is none.
void select_spline_root(int iorb, double emin, int idebug, double& e, int& ir, int& jr);

// One orbital in the B-spline box: en (out) the energy, gam the origin power, p0, q0 the signs
// of the previous origin coefficients, nq and kappa the orbital's quantum numbers, iorb its
// index, anorm (out) the factor that normalises the returned P, Q (in p, q of Mod_RadMesh on
// 1..np, series in ser_p, ser_q), k and nspl the basis, norb the orbitals of the store.  The
// potential and sources are v, ep, eq with their series.
void SDISPL(double& en, double gam, double p0, double q0, int nq, int kappa, int iorb,
            double& anorm, int np, int k, int nspl, int norb);

}  // namespace krv
