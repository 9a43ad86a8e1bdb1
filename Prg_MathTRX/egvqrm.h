#pragma once
// EGVQRM: all eigenvalues and eigenvectors of a real symmetric matrix.  Householder reduction
// to tridiagonal form with the transformations accumulated, shifted QR iteration, then a sort.
//
// a(lda, n): on entry only the diagonal and the upper triangle (a(i,j), i <= j) are read; on
// return columns 1..n hold orthonormal eigenvectors, column j belonging to e(j).
// iasc = 0: eigenvalues in descending order; any other value: ascending.  Among equal
// eigenvalues the one the iteration left at the lowest position comes first.
// ierr = 0 on success; ierr = k > 0 when the iteration gave up while eigenvalue k was not yet
// isolated (e then holds the current diagonal, eigenvalues k+1..n converged, nothing sorted).
#include "Prg_GenUtils/farray.h"

namespace krv {

void EGVQRM(double* a, double* e, int n, int lda, int& ierr, int iasc);

// The same on whole arrays: lda is the first extent of a.
inline void EGVQRM(FArray<double, 2>& a, FArray<double, 1>& e, int n, int& ierr, int iasc) {
    EGVQRM(a.data(), e.data(), n, static_cast<int>(a.extent(1)), ierr, iasc);
}

}  // namespace krv
