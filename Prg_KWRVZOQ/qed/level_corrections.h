#pragma once
// The radiative and recoil services that the SCF stage adds to a level's energy table.
#include <array>

namespace krv {

// Radiative corrections of the level for nuclear charge z, 14 energies in eV (h[0] is h_1 ...
// h[13] is h_14: one-loop self-energy, density-ratio and mean-radius screening, vacuum
// polarisation a(Za), a(Za)^3, a^2(Za), muon vacuum polarisation, the three second-order terms,
// the screening of the main total, the electron-density vacuum polarisation, the finite-size
// part of the self-energy and the screening from tabulated QED results).  no_breit: the Breit
// option is negative.  no_realqed: h_14 is not available.
void HYDQED(double z, std::array<double, 14>& h, bool no_breit, bool& no_realqed);

// Anomalous-magnetic-moment energy of exotic-particle orbital j for a particle of mass m
// (electron masses) and kind iparti.
double GM2PBA(int j, double m, int iparti);

// Bethe logarithm ln k0(n, l); found false (and 0) outside the tables.
double BETHELOG(int n, int l, bool& found);

// Coefficient a_n of the relativistic-recoil formula: 1/(l(l+1)(2l+1)) for l > 0,
// -2 (ln(2/n) + 1 - 1/(2n) + sum_{k=1..n} 1/k) for l = 0.
double AFUNC(int n, int l);

// The Bethe-logarithm routine can be replaced (nullptr restores the built-in one), so that a
// test can count a notice as the tabulated routine does for n > 20.
using BethelogFn = double (*)(int n, int l, bool& found);
void set_bethelog(BethelogFn fn);

}  // namespace krv
