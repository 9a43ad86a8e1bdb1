#pragma once
// The SCF steps of a level: per step the nuclear charge, orthogonalisation and the mixing step,
// then iterations of potentials, exchange terms and multipliers with one solution per varied
// orbital (equation terms, optional Rayleigh quotient, a radial solver, change measure,
// acceptance, damping, renormalisation, storage) until the step's convergence tests and, on the
// last step, the rules for the Breit parts hold.
namespace krv {

// Runs the steps of the step table (iscf >= 0) with their listings and the results table.
// code returns 0, 1 (energy converged but not the radial function), 3 (too many iterations in
// the last step) or 4 (too many solutions of one orbital in a step); for these the error count
// and the level's failure mark are cleared again.  Any other failure (a solver, a mixing step,
// an empty varied orbital) leaves the count raised.  idebug is the iteration's debug level.
// odl_last returns whether the last step run had the off-diagonal multipliers on.
void SCF_ITERATE(double thr_cw, double fac_cw, int ncw_read, int& code, int ilev, int idebug,
                 bool& odl_last);

// The pair-code table of a debug run (" For Lagrange parameters TESEP=").
void SCF_PAIR_CODES();

}  // namespace krv
