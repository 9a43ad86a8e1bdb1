#pragma once
// LSJ labels of the level: within the CSFs of one LS configuration, the eigenvectors of
// L^2 + S^2/97 (every (L, S) pair gives its own eigenvalue L(L+1) + S(S+1)/97) form the
// jj-to-LSJ matrix hjjls(K, L) of Mod_JEigen, and each LSJ state gets an 18-character label
// such as [2P3/2]#1 in lablev (right-justified at the end).
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"

namespace krv {

constexpr double kLsjSpinWeight = 97.0;    // w of L^2 + S^2/w
constexpr double kLsjMatchTol = 1.0e-4;    // eigenvalue matching tolerance
constexpr double kLsjSpinFactor = 1.0 / 388.0;  // 1/(4 w): s2 (s2 + 2) / 388 = S(S+1)/w

// jj2tot = 2J of the level, npart its particles; h is not read.
void ELS2AM(int jj2tot, int h, int npart);

// <A| L^2 + S^2/w |B> for two determinants of n spin-orbital pairs aligned by DET_COMP into
// detb: detb(1..ndiff) B's differing entries, detb(n+1..n+ndiff) A's, detb(ndiff+1..n) the
// common ones.  The alignment phase is the caller's.
double VLS2AM_ST(int n, int ndiff, const FArray<spin_orb_pair, 1>& detb, double w);

// Label [2S+1 L J]#n of an LSJ state, appended as labels(count+1) (left-justified, 18
// characters); n counts the equal labels already present.
void SET_LV(FArray<std::string, 1>& labels, int L, int s2, int j2, int& count);

}  // namespace krv
