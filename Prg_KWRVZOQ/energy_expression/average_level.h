#pragma once
// Average-level coefficient tables of the SCF (Mod_CofAng afgk, amag, aret with their offset
// tables, sized by AVEKRV_ALOC) and the orbital-pair method codes lagcode (Mod_ScfState).
//
// AVEKRV(n) rebuilds the pair codes and the three tables from the current mixing coefficients
// cw, the occupations norcon, the generalised occupations wfpq%occup and the F and G entries of
// the SCF list cofcoul.  Brillouin-excluded CSFs take no part.  Pair codes: negative codes are
// decided again at every call (0, 5, 2, 1 or -1), codes >= 0 stay; a frozen first orbital
// gives 0 on every call; a pair of two orbitals without occupation gets 0.
//
// Accessors (orbitals 1..norb; a pair of equal particle kind):
//   AMCRDF(i, j, iflag)  sum over the CSFs of cw^2 q_i (q_j - delta_ij); for i = j and odd
//                        iflag a spin-1/2 orbital's sum times (2j+1)/(2j)
//   BTMRDF(i, j, k, c, d)  magnetic Breit factors c(1..3), d(1..3) of the pair, multipole k
//   BTRRDF(i, j, k, r)     retardation factors r(1..4) of the pair, multipole k
//   CFGHDF(i, j, k, s)     F^k (s even) or G^k (s odd) coefficient of the pair; s = 0, 1 the
//                          per-orbital form (divided by occ_i), otherwise the energy form
//   ACKBRE(i, j, k, c1, c2, c3)  magnetic coefficients of the pair divided by occ_i
//   ACKMAK(i, j, kmin, kmax)     magnetic multipole range of the pair
// The per-orbital forms give 0 for an orbital whose occupation is at most 1e-40 in magnitude.
namespace krv {

void AVEKRV(int n);
double AMCRDF(int i, int j, int iflag);
void BTMRDF(int i, int j, int k, double c[3], double d[3]);
void BTRRDF(int i, int j, int k, double r[4]);
double CFGHDF(int i, int j, int k, int s);
void ACKBRE(int i, int j, int k, double& c1, double& c2, double& c3);
void ACKMAK(int i, int j, int& kmin, int& kmax);

}  // namespace krv
