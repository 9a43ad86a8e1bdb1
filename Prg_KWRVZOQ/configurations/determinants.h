#pragma once
// Slater determinants as lists of spin-orbitals: the two encodings of a spin-orbital, the
// expansion of closed-subshell markers, the maximum-coincidence comparisons with their
// permutation phase, and the printers of determinants.
//
// A spin-orbital code (determinants under construction, J^2 matrix) is
//     sign * (orbital * 1001 + 2m + 499),
// a spin-orbital pair (stored expansions, deta / detb, eigenvector scratch file) is one 32-bit
// word with the orbital in the low half and 2m in the high half (spin_orb_pair of Mod_JEigen).
// An orbital half <= 0 marks the closed subshell |orbital| as a whole.
//
// The comparisons work in place on the second determinant and append up to two entries behind
// position n, so the second list must have room for n + 2 entries.  On return with ndiff <= npart:
// detb(1..ndiff) are the spin-orbitals of detb that deta lacks (in the order of the deta
// positions they were aligned to), detb(n+1..n+ndiff) those of deta that detb lacks, in deta
// order; the common spin-orbitals are read from deta.  ndiff = npart + 1 means "more than npart
// differences" and the lists are only partly aligned.
//
// Phase rules (each counted transposition multiplies the phase by -1):
//   DET_COMP  pairs: same orbital and 2m;           counts when the matched orbital is spin-1/2
//   DET_CHK   pairs: same 2m, n and kappa (two orbital sets in one table); counts when the orbital
//             of deta(i) is spin-1/2 and of the same kind as that of detb(j); applied to coef at
//             once (also before an early return)
//   DET_SAME  pairs: same orbital half and (marker or same 2m); counts for a spin-1/2 orbital
//   CHKDET    codes: identical codes; counts when the orbital of deta(i) is spin-1/2 and of the
//             same kind as that of deta(j); applied to coef once at the end, not on early return
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"

namespace krv {

constexpr int kCodeSlots = 1001;   // codes per orbital
constexpr int kCodeM2Shift = 499;  // 2m = -499 .. 501 fits in one orbital's slots
constexpr int kDetTextWidth = 50;  // text width of the determinant print-outs

// code = orbital*1001 + 2m + 499, negated when sign = -1 (any sign other than +-1: positive).
void PACKAM(int32_t& code, int iorb, int m2, int sign);
void UNPAAM(int32_t code, int& iorb, int& m2, int& sign);

// Appends pair as det(n+1).  A closed-subshell marker (orbital half <= 0) is replaced by all
// 2j+1 projections of orbital |orbital| (one, 2m = 0, for a spin-0 orbital), except that with
// ilim != 1 markers of orbitals below ilim are dropped.
void PACBAM_ST(FArray<spin_orb_pair, 1>& det, spin_orb_pair pair, int& n, int ilim);

void DET_COMP(const FArray<spin_orb_pair, 1>& deta, FArray<spin_orb_pair, 1>& detb, int n,
              int npart, int& ndiff, int& iphase);
void DET_CHK(const FArray<spin_orb_pair, 1>& deta, FArray<spin_orb_pair, 1>& detb, int n,
             int npart, int& ndiff, double& coef);
// isame = -1 when detb holds the spin-orbitals of deta (reordered to deta's order), else 0.
void DET_SAME(const FArray<spin_orb_pair, 1>& deta, FArray<spin_orb_pair, 1>& detb, int n,
              int& isame, int& iphase);
void CHKDET(const FArray<int32_t, 1>& deta, FArray<int32_t, 1>& detb, int n, int npart, int& ndiff,
            double& coef);

// Writes entries pos+1.. of det as "(label)+2m" items, as many as fit into ltext characters;
// labels(i) is the 8-character label of entry i.  pos returns the last entry written.
void SET_DET(const FArray<std::string, 1>& labels, const FArray<spin_orb_pair, 1>& det, int n,
             int& pos, std::string& text, int ltext);

// Prints ncsf configuration state functions as determinant expansions (labels by orbital
// index; work must hold the largest determinant).
void PRT_CFGDET(int ncsf, const FArray<int32_t, 2>& idetcf, const FArray<int32_t, 1>& iordet,
                const FArray<spin_orb_pair, 1>& defdet, const FArray<std::string, 1>& labels,
                const FArray<double, 1>& cdet, FArray<spin_orb_pair, 1>& work);

}  // namespace krv
