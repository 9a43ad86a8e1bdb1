#pragma once
// J^2 in the determinant basis of one configuration type, its eigenvectors of the level's 2J,
// and the eigenvector scratch file on unit io_units.iscr_ret.
//
// Scratch file, per type with at least one accepted eigenvector (unformatted records):
//   1                  ndet                       (32-bit)
//   2 .. ndet+1        nelc spin-orbital pairs    (one determinant per record, jmde order)
//   ndet+2 ..          ndet doubles               (one accepted eigenvector per record, in
//                                                  descending eigenvalue order; |c| <= 1e-10 -> 0)
#include <cstdint>

#include "Prg_GenUtils/farray.h"

namespace krv {

constexpr double kEigvecZero = 1.0e-10;  // components written as 0.0

// <A|J^2|B> in units of hbar^2.  npart 0: diagonal element of det(1..n); npart 2: det as left by
// CHKDET (det(1), det(2) the differing codes of B, det(n+1), det(n+2) those of A; det(3), det(4)
// are overwritten); any other npart gives 0.  The permutation phase is the caller's.
double VJSQAM(int n, int npart, FArray<int32_t, 1>& det, int ndim);

// Builds and diagonalises J^2 on rows 1..ndet of jmde (Mod_ConfigParam.ndet from TABSAM), lists
// the configuration (number ic), writes the accepted eigenvectors (2J = level_state.jjtot) to
// the scratch file.  nst: accepted eigenvectors; ndet_t: ndet when nst > 0, else 0.
void DJSQAM(const FArray<int32_t, 2>& jmde, int ndetmax, const FArray<int, 1>& indorb,
            const FArray<int, 1>& noc, int nopen, int nelc, int& nst, int ic, int& ndet_t);

}  // namespace krv
