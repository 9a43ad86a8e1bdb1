#pragma once
// Mod_defspline: the B-spline basis in the spherical box (knots, Gauss quadrature per knot
// interval, cached B-spline values, the five basis matrices), the Dirac spectrum of one kappa in
// that basis, and the work data of the B-spline orbital solver SDISPL with its norm function.
// Fixed-size tables: at most 60 splines (nspl_max) of order at most 15 (kspl_max), at most
// mxover = 10 orthogonality constraints.  All of it lives for the whole run; reset_modules()
// returns it (and the saved state of the de Boor primitives) to the start-up state.
//
// cpcon / cqcon (the B-coefficients of the constraint orbitals) are one storage with the
// projection tables proj_cp / proj_cq of the B-spline pseudo-spectrum: a solver run and a
// projection overwrite each other's rows.
#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

constexpr int nspl_max = 60;                  // B-splines of one basis
constexpr int kspl_max = 15;                  // spline order (BSPLVD's fixed leading dimension)
constexpr int kspl_prim_max = 20;             // order the tables of BSPLVB / BVALUE allow
constexpr int nspec_max = 2 * nspl_max;       // states of the spline spectrum
constexpr int nknot_max = nspl_max + kspl_max;
constexpr int nsbi_rows = kspl_max * kspl_max;  // rows of sbi: k points x k support intervals
constexpr int njs_scratch = nspl_max + 1;     // js column of alamda for trial energies

struct Mod_defspline_t {
    // ---- basis and quadrature (MKGRID, INISPL, SETMAT) ----
    int nc = 0;         // number of B-splines n of the current basis
    int kspl = 0;       // spline order k
    int spl_ready = 0;  // 1 once INISPL has run for the current knots
    int nbox = 0;       // grid index of the box edge (set by the SCF stage's box set-up)
    FArray<double, 1> tknot = FArray<double, 1>(nknot_max);  // knots t(1..n+k)
    FArray<double, 1> xg = FArray<double, 1>(kspl_max);      // Gauss-Legendre nodes on [0, 1]
    FArray<double, 1> wg = FArray<double, 1>(kspl_max);      //   and weights (spl_gauss)
    FArray<double, 2> xspl = FArray<double, 2>(kspl_max, nspl_max);  // point m of interval l
    FArray<int, 2> jspl = FArray<int, 2>(kspl_max, nspl_max);  // grid interval of xspl(m, l),
                                                               // -1 where not computed
    // sbi(k(l-i)+m, i) = B_i at xspl(m, l) for the k intervals l = i..i+k-1 of its support;
    // dsbi the same for dB_i/dr; ibi flags the entries computed in the current SETMAT call.
    FArray<double, 2> sbi = FArray<double, 2>(nsbi_rows, nspl_max);
    FArray<double, 2> dsbi = FArray<double, 2>(nsbi_rows, nspl_max);
    FArray<int, 2> ibi = FArray<int, 2>(nsbi_rows, nspl_max);
    // vspl(l, m): cached function value at xspl(m, l) (the potential in SETMAT, the projected
    // function in PROSPL); ivspl flags it.
    FArray<double, 2> vspl = FArray<double, 2>(nspl_max, kspl_max);
    FArray<int, 2> ivspl = FArray<int, 2>(nspl_max, kspl_max);
    FArray<double, 2> smat = FArray<double, 2>(nspl_max, nspl_max);   // int B_i B_j dr
    FArray<double, 2> dmat = FArray<double, 2>(nspl_max, nspl_max);   // int B_i dB_j/dr (i < j)
    FArray<double, 2> r1mat = FArray<double, 2>(nspl_max, nspl_max);  // int B_i B_j / r dr
    FArray<double, 2> vmat = FArray<double, 2>(nspl_max, nspl_max);   // int B_i V B_j dr (hartree)
    FArray<double, 2> rmat = FArray<double, 2>(nspl_max, nspl_max);   // int B_i r B_j dr

    // ---- saved state of the de Boor primitives and of INTERP ----
    int bsplvb_j = 1;  // order reached by the last BSPLVB call
    FArray<double, 1> deltar = FArray<double, 1>(kspl_prim_max);  // t(left+j) - x
    FArray<double, 1> deltal = FArray<double, 1>(kspl_prim_max);  // x - t(left+1-j)
    int interv_ilo = 1;  // interval found by the last INTERV call
    int interp_i0 = -1;  // first stencil point - 1 of the kept reciprocal differences
    FArray<double, 2> interp_rd = FArray<double, 2>(8, 8);  // 1/(r(i0+b) - r(i0+a))

    // ---- spectrum (SDHSPL) ----
    FArray<double, 1> spl_eig = FArray<double, 1>(nspec_max);            // eigenvalues, ascending
    FArray<double, 2> spl_vec = FArray<double, 2>(nspec_max, nspec_max); // eigenvectors (P; Q)
    FArray<double, 2> bmat = FArray<double, 2>(nspec_max, nspec_max);    // metric B (overwritten
                                                                         // by the eigen-solver)

    // ---- SDISPL and the norm function ----
    int ilamda = 0;  // number of orthogonality constraints (0..mxover)
    int ni = 0;      // first spectrum state of the expansion (1 or n + 1)
    int nf = 0;      // last one (2n)
    int is = 1;      // root row (1, 2) where IDFNOR stores its multipliers
    int js = 1;      // gap column (1..60, 61 for trial energies)
    int mbound = 0;  // highest state m > n with eps(m) <= 0
    FArray<double, 1> over = FArray<double, 1>(nspec_max);           // <u_m | exchange term>
    FArray<double, 2> ovort = FArray<double, 2>(mxover, nspec_max);  // <u_m | constraint mu>
    FArray<double, 3> alamda = FArray<double, 3>(2, mxover, njs_scratch);  // multipliers
    FArray<int, 1> jconstr = FArray<int, 1>(mxover);                 // constraint orbitals
    FArray<double, 2> cpcon = FArray<double, 2>(mxover, nspl_max);   // B-coefficients of P_j
    FArray<double, 2> cqcon = FArray<double, 2>(mxover, nspl_max);   //   and Q_j (proj_cp/cq)
    FArray<double, 1> seps = FArray<double, 1>(nspl_max);   // B-coefficients of ep
    FArray<double, 1> seqs = FArray<double, 1>(nspl_max);   //   and eq
    FArray<double, 1> cmix = FArray<double, 1>(nspec_max);  // coefficient on spectrum state m
    FArray<double, 1> cpsol = FArray<double, 1>(nspl_max);  // B-coefficients of P, Q of the
    FArray<double, 1> cqsol = FArray<double, 1>(nspl_max);  //   solution
    FArray<double, 2> eroot = FArray<double, 2>(2, nspl_max);  // lower / upper root of gap g
    FArray<int, 2> iroot = FArray<int, 2>(2, nspl_max);        // root status (FNDNOR)
    FArray<double, 2> rnorm = FArray<double, 2>(2, nspl_max);  // Norm at the root
    double elow = 0.0;  // lower end of the first gap
    double ymin = 0.0;  // smallest Norm met by the search
    FArray<double, 1> elist = FArray<double, 1>(nspec_max);  // roots considered by the selection
    FArray<int, 1> irlist = FArray<int, 1>(nspec_max);       //   their row
    FArray<int, 1> jrlist = FArray<int, 1>(nspec_max);       //   and gap
    // epslag_spl(i, j): multiplier of orbital i with its constraint orbital j (results table).
    FArray<double, 2> epslag_spl = FArray<double, 2>(maxorb, maxorb);
};
inline Mod_defspline_t Mod_defspline;

}  // namespace krv
