#pragma once
#include <vector>

// solver_state: the one record through which the radial solvers exchange their parameters
// (besides the work vectors of Mod_RadMesh with their origin series).
namespace krv {

struct solver_state_t {
    double alpha = 0.007297352567899266;  // 1/c: fine-structure constant divided by the input
                                          // light-speed multiplier (IN1_KWRVZOQ)
    double gam = 0.0;     // leading power of the origin series of P and Q
    double p0 = 0.0;      // leading origin coefficient of P
    double q0 = 0.0;      // leading origin coefficient of Q (Klein-Gordon: gam * p0)
    double twomc = 0.0;   // M = 2 m / alpha with the reduced mass of the particle solved for
    double aener = 0.0;   // alpha * E of the current trial energy
    double vkappa = 0.0;  // kappa (Dirac) or l (Klein-Gordon) as a real number
    int imin_pot = 0;     // grid index of the minimum of the effective potential
    int mtp = 0;          // matching point (odd grid index)
    int mtp_mode = 0;     // kernel mode: 0 search, < 0 reuse and take the sources there, > 0
                          // reuse, > 10 also reuse the end point
    int mode_req = 0;     // mode requested for the next kernel call (0 or 11)
    int nstep_e = 0;      // energy steps since the last potential set-up
    int nesnod = 0;       // energy changes of the node loop
    int isecant = 0;      // 0 secant allowed, 1 just switched off, -1 off
    int nodes = 0;        // node count of the last solution plus one; -1 after a matching move
    int nodes_req = 0;    // required node count plus one, |n| - l
    double tol_e = 0.0;   // tolerance on |dE/E|
    double zsolv = 0.0;   // nuclear charge seen by the solvers
    int ino_defcor = 0;   // nonzero: one elimination run without deferred correction
    int meth = 0;         // SCF solution method 0-4 (5: B-spline solver)
    int max_eadj = 40;    // energy steps of one solver call (the SCF input's nsat_max)
    int isingle = 0;      // single-step switch
};
inline solver_state_t solver_state;

// energy_bracket: the bracket and secant records of the energy adjustment (SATPOT, SATNOD,
// SATENE); SATPOT opens it afresh at the start of every solver call.
struct energy_bracket_t {
    double einf = 0.0;   // lower bound of the energy
    double esup = 0.0;   // upper bound; >= 0: none found yet
    double etry = 0.0;   // effective potential at the last point in use (SATPOT)
    double e_pos = 0.5;  // energy of the last positive correction (0.5: none)
    double de_pos = 0.0; //   and the correction
    double e_neg = 0.5;  // energy of the last negative correction (0.5: none)
    double de_neg = 0.0; //   and the correction
    double emin = 0.0;   // lowest admissible energy
    double vmin = 0.0;   // minimum of the effective potential, or the hydrogen-like floor
};
inline energy_bracket_t energy_bracket;

// free_tail: the continuum solver's potential beyond the grid, alpha V(r) = sum_k c[k] r^-k
// (k = 1..10, already alpha-scaled), filled by its caller.
struct free_tail_t {
    double c[11] = {};  // c[1..10]; c[0] unused
};
inline free_tail_t free_tail;

// solver_scratch: per-point elimination coefficients of the inner trapezoidal scheme of the
// kernels (with c_i = (h/2) drt kappa/r, a_i = (h/2) drt (M + eps - v), b_i = (h/2) drt (eps - v)
// they do not depend on the sources, so the deferred-correction sweeps of one call share them),
// sized to the grid on first use.
struct solver_scratch_t {
    std::vector<double> B, D, W;  // elimination P_i = B_i (X_i - D_i Q_i) and its W_i
    std::vector<double> g;        // 1 / (1 + c_i + b_i B_i D_i)
    std::vector<double> F;        // X_{i+1} = eqc_i - W_i epc_i + F_i X_i
    std::vector<double> E;        // b_i B_i
    std::vector<double> H;        // Q_{i-1} = H_i Q_i + (E_i X_i - Y_{i-1}) g_{i-1}
    void size_to(int n) {
        if (static_cast<int>(B.size()) >= n) return;
        for (std::vector<double>* v : {&B, &D, &W, &g, &F, &E, &H}) v->assign(n, 0.0);
    }
};
inline solver_scratch_t solver_scratch;

}  // namespace krv
