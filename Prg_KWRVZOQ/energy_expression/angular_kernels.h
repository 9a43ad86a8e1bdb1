#pragma once
// Angular coefficients of the two-particle interaction between spin-orbitals, and the
// accumulators that merge them into the work lists of Mod_CofAng.
//
// Spin-orbitals are (orbital, 2m) pairs of the level's orbital table (Mod_deforbit.jjqnum).
// CKOSAM and BTOSAM take particle 1 from a to b and particle 2 from c to d; the sign of the
// determinant pair comes in coef.  Each accumulator drops a contribution of magnitude 1e-9 or
// less, adds it to the entry with the same key or appends one; a list full to its allocated size
// is a fatal capacity report (WR_ERH) naming the limit and "Mod_CofAng".
//
// Keys:  one-electron (min, max, min, max), k = -99, tag 'o';
//        Coulomb: both pairs sorted, the pair with the smaller maximum first unless its minimum
//        is the smaller one; tag 'f' (o1 = o2, o3 = o4), 'g' (o1 = o3, o2 = o4) or 'r';
//        magnetic: (c,d,a,b) when a < c, (a,b,c,d) when a > c, (a,min(b,d),a,max(b,d)) when a = c;
//        retardation: the arguments as given.
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"

namespace krv {

void CKOSAM(spin_orb_pair a, spin_orb_pair b, spin_orb_pair c, spin_orb_pair d, double coef, int keep0);
void BTOSAM(spin_orb_pair a, spin_orb_pair b, spin_orb_pair c, spin_orb_pair d, double coef, int opt);
// Configuration-average Breit interaction of orbitals a and b with weight coef.
void BTCSAM(int a, int b, double coef, int opt);

// Angular factor of the transverse interaction (0 unless |L - 1| <= nu <= L + 1).
double ZETBKA(int kappa1, int kappa2, int L, int nu);
// The same factor from (l, 2j) of the two orbitals.
double ZETBJL(int l1, int j1x2, int l2, int j2x2, int L, int nu);

// The keys of the Coulomb and magnetic accumulators for orbitals (a, b, c, d), in place.
void coulomb_key(int& a, int& b, int& c, int& d);
void magnetic_key(int& a, int& b, int& c, int& d);

void SOEIAM(int a, int b, double coef);
void SCOUAM(int a, int b, int c, int d, int k, double coef);
void SMAGAM(int a, int b, int c, int d, int k, double coef1, double coef2);
void SRETAM(int a, int b, int c, int d, int k, double coef);

}  // namespace krv
