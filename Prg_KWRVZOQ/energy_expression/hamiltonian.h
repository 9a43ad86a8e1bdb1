#pragma once
// The Hamiltonian matrix of the level in the basis of its configuration state functions.
//
// HDIDIA(divide, iprint, sc, sb, lmag, lret, isel) builds the matrix from the configuration
// average of every CSF (one-electron, direct, exchange and, with lmag, magnetic and, with lret
// too, retardation averages of the current orbitals) and the entries of the SCF lists, into the
// upper triangle of hh (Mod_JEigen, zero on entry), diagonalises it (eigenvalues ascending in
// eig, eigenvectors by columns of hh) and returns in isel the eigenvector the level follows.
//   divide  the lists hold the scaled coefficients of the last mixing step: take their
//           unscaled values first (SCF_LISTS_UNSCALE)
//   iprint  > 2 prints the matrix
//   sc, sb  scale factors of the non-average Coulomb terms (and of the inter-subshell exchange
//           average) and of every Breit term
// Brillouin-excluded CSFs are left out of the matrix; on return the rows of hh are in the CSF
// numbering again (0 in excluded rows), eig(n+1..nconf) = 0.
// Level selection: neigv > 0 the neigv-th eigenvalue; neigv < 0 the eigenvector with the largest
// weight on CSF |neigv|; with a chosen label (nb_neigvsel > 0) the neigv-th lowest of the
// nb_neigvsel eigenvectors with the largest weight on the labelled LSJ states.  An eigenvector
// beyond those of the matrix, or a CSF left out of it, is a fatal report.
namespace krv {

void HDIDIA(bool divide, int iprint, double sc, double sb, bool lmag, bool lret, int& isel);

// The symmetric eigen-solver HDIDIA calls (EGVQRM's interface); nullptr restores EGVQRM.  Lets a
// test make it fail.
using EigenSolverFn = void (*)(double* a, double* e, int n, int lda, int& ierr, int iasc);
void set_hdidia_eigensolver(EigenSolverFn fn);

}  // namespace krv
