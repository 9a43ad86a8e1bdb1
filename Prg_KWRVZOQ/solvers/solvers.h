#pragma once
// Radial equation solvers on the grid: one orbital at a time, Dirac (spin 1/2) or Klein-Gordon
// (spin 0), bound (homogeneous, or with the SCF's exchange sources) and continuum.
//
// Everything is exchanged through solver_state (modules/solver_state.h) and the work vectors of
// Mod_RadMesh with their origin series (origin_series): the caller fills `v`/`ser_v` (alpha-scaled
// potential, v = alpha V) and, for the SCF forms, `ep`/`eq` with their series; the solvers return
// P, Q in `p`, `q` with `ser_p`, `ser_q`.  Units inside: eps = alpha E, M = 2 m / alpha.
// Failures are counted reports (Mod_TracErr.nerr); a caller abandons the solution while the count
// is not zero.  Nothing is allocated per call.
#include "Prg_GenUtils/farray.h"

namespace krv {

// ---- Integration kernels --------------------------------------------------------------------
// Sources on entry: the array that receives Q holds s_P (added to dP/dr), the one that receives
// P holds s_Q (subtracted from dQ/dr); entries 2..10 of the series arrays hold their series.

// Outward (origin series, Adams predictor-corrector) and inward (from the practical infinity)
// integration that meet at the matching point mtp.  On return pm, qm are the outward values at
// mtp; p, q hold the outward part on 1..mtp-1 and the inward part on mtp..np.  ainf is the inward
// start amplitude (0: 1e-8 of the outward P(mtp)); only the parity of nreq is used.
void SDI1NM(FArray<double, 1>& p, FArray<double, 1>& q, const FArray<double, 1>& v,
            FArray<double, 1>& ser_p, FArray<double, 1>& ser_q, const FArray<double, 1>& ser_v,
            double& pm, double& qm, double ainf, int& np, int nreq);

// Outward predictor-corrector to mtp and the inner part by a trapezoidal two-point scheme with
// five deferred-correction sweeps (one when ino_defcor is set), in the potential `v`.  qm is
// the outward Q(mtp); np (odd) the last point.
void SDI3NM(FArray<double, 1>& p, FArray<double, 1>& q, FArray<double, 1>& ser_p,
            FArray<double, 1>& ser_q, double& qm, int& np);

// ---- Energy adjustment by node count ---------------------------------------------------------
// Opens the energy bracket of one solver call: required node count, bounds from the effective
// potential of V (hartree), trial energy clamped into them.
void SATPOT(const FArray<double, 1>& V, double m, double& en, int n, int kappa, int& imin_pot);
// Counts the nodes of p and moves the energy when the count is wrong; while flag is 0 it may move
// the matching point out to the maximum of P once.
void SATNOD(const FArray<double, 1>& p, int& np, int& mtp, double& en, int& flag);
// Applies a proposed energy correction: secant, size limit, bracket, step count.
void SATENE(double& en, double& delte);

// ---- Bound Dirac solvers ---------------------------------------------------------------------
// Eigenvalue and normalised orbital in the local potential `v` (starting orbitals, QED).
void SDI1BH(int n, int kappa, int idiff, double& en, double gam, int& np);
// The SCF equation with the sources `ep`, `eq` by method meth (0..4).  Methods 1..4 return an
// unnormalised solution; anorm = N^(-1/2).  A positive mtp imposes the matching point.
void SDI3BI(double& en, double gam, double& p0, double& q0, int n, int kappa, int idiff, int& np,
            double& anorm, int& mtp);
// One step of the single-step form: amplitude matching at mtp, then one energy update from the
// norm.  Pushes no routine name.
void SDS3BI(double& en, double gam, double& p0, double& q0, int n, int kappa, int idiff, int& np,
            double& anorm, int& mtp);

// ---- Klein-Gordon solvers (spin-0 exotic particles) ------------------------------------------
// Kernel: P and dP/dr (in q) outward, the inner part by the trapezoidal scheme.
void SKG3NM(FArray<double, 1>& p, FArray<double, 1>& q, const FArray<double, 1>& v,
            FArray<double, 1>& ser_p, FArray<double, 1>& ser_q, const FArray<double, 1>& ser_v,
            double& qm, int& np);
// Bound state for starting orbitals; p0 in solver_state is preset by the caller.
void SKG3BH(int n, int kappa, int idiff, double& en, double gam, int& np);
// The same inside the SCF; p0, q0, np, mtp are written back on convergence only.
void SKG3BI(double& en, double gam, double& p0, double& q0, int n, int kappa, int& np,
            double& anorm, int& mtp);

// ---- Continuum Dirac solver ------------------------------------------------------------------
// Outward solution at kinetic energy e > 0 on points 1..np, and with inorm the factor 1/A that
// normalises the wave to unit asymptotic amplitude (followed beyond the grid on a mesh of its
// own; the potential beyond the grid is free_tail of solver_state.h).  ihom: homogeneous equation, solution returned scaled by factor; otherwise the sources
// in `eq`, `ep` and the caller's p0, q0.
void SDI1FR(int kappa, double e, double gamma, int np, double p0, double q0, bool ihom, bool inorm,
            double& factor, bool idbg);

}  // namespace krv
