#pragma once
// Two-electron radial integrals of stored orbitals: Coulomb (Slater) R^k, the magnetic (Gaunt)
// integrals and the frequency-dependent transverse-photon (retarded) integrals.  The potential of
// the first pair is left in sp / ser_sp (Mod_RadMesh, origin_series).
namespace krv {

// Photon frequencies below this are the static limit; two frequencies closer than this are one.
constexpr double omega_static = 1.0e-7;

// R^kk(ij;kl) = int (P_kP_l + Q_kQ_l) Y^kk_ij(r)/r dr.  i or j <= 0: the Y^kk left in sp by
// the previous call is used; k or l <= 0: 0.
double RKIRDF(int i, int j, int k, int l, int kk);

// int P_kQ_l F_ij(r)/r dr with F the Y^kk (mode >= 0) or Z^kk (mode < 0) function of P_iQ_j.
// The density series is regularised (regul_mag) from the SCF input's lmag_opt during the call.
double RKIMAG(int i, int j, int k, int l, int kk, int mode);

// Retarded integral at the photon frequencies alpha |e_i - e_j| and alpha |e_k - e_l| (alpha of
// the run), averaged over the two: mode 0 direct densities, > 0 cross densities, < 0 cross
// densities with the (kk, kk + 2) kernel.  Any index <= 0 is a fatal report.
double RKIRET(int i, int j, int k, int l, int kk, int mode);

// Retarded potential U of the pair density of orbitals i and j at frequency omega on the
// points needed (at least nmax), into sp with its origin series in ser_sp (leading power k, or
// k + 2 for mode < 0).  p, q, hp, hq, sq and their series are scratch.
void YZKRET(int i, int j, int k, int mode, int nmax, double omega);

}  // namespace krv
