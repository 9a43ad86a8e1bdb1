#pragma once
// Exchange terms of the SCF equations, the off-diagonal Lagrange multipliers formed from them,
// the equation of one orbital for a solver, and the damping rule of the iteration.
//
// The builders write the store Mod_ScfPot: the total exchange terms xps / xqs (grid, r times the
// term) with their series axps / axqs (X(r) = r^|kappa| sum_t x(t) r^(t-1)), and the magnetic
// and retardation parts in their own arrays.  A term for orbital x carries the weight c / q_x
// (q_x the generalised occupation), times the step's scale factor when the orbital's exchange
// scaling flag is set.  An orbital with q_x <= 1e-40 (occupied only in CSFs that the Brillouin
// rule leaves out) receives no term at all, so nothing is divided by its occupation.
namespace krv {

// Occupations at or below this are empty for the exchange builders and the multipliers.
constexpr double kEmptyOccupation = 1.0e-40;

// Coulomb exchange of all orbitals: average G^k terms, the extra R^k and one-electron entries of
// the energy expression; then the magnetic and retardation parts (POBKRV, PORKRV).  Keeps the
// CPU and call accounting of the three builders in Mod_ScfPot.
void POEKRV(double xscale_coul, double xscale_breit, int norb);

// Magnetic Breit terms (only with lmag_scf): average table amag and the extra list cofbreit.
void POBKRV(double xscale_breit, int norb);

// Truncated retardation terms (only with lret_scf): average table aret and the extra list
// cofret.  Missing tables and index faults are fatal reports.
void PORKRV(double xscale_breit, int norb);

// Allocates (true) or frees (false) the kernel storage of PORKRV in Mod_ScfPot.
void PORKRV_ALOC(bool allocate);

// Off-diagonal Lagrange multipliers of the coded pairs from the potentials and exchange terms
// just built (vs, xps, xqs and the common potential still in v).  Writes epslag.
void ODLRDF();

// The radial equation of orbital i for a solver: v, ep, eq and their series from the store,
// with the exchange terms only when t != 0 and the off-diagonal multiplier terms unless the
// orbital is solved by the B-spline solver (meth 5).
void POIKRV(int i, int t);

// Damping rule: w (weight of the new solution) goes down by 0.1 (not below 0.05) after two
// maximum changes of opposite sign and up by 0.1 (not above 0.95) after two of the same sign;
// a = 1 - w; dwprev := dw.
void COFCON(double& a, double& w, double dw, double& dwprev);

// Packed index of the orbital pair (a, b), a != b, in epslag.
inline int lagrange_pair_index(int a, int b) {
    const int hi = a > b ? a : b, lo = a > b ? b : a;
    return (hi - 2) * (hi - 1) / 2 + lo;
}

}  // namespace krv
