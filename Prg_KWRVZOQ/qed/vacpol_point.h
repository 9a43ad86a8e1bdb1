#pragma once
// Radial shape functions of the vacuum-polarisation potentials of a point nucleus, as closed
// fitted forms (no integration at run time).
//
// With chi_n(z) = int_1^inf exp(-z t) t^-(n+1) (1 + 1/(2t^2)) sqrt(t^2 - 1) dt, the Uehling
// potential energy of an electron at r from a point charge Z is -(2 alpha Z / (3 pi r)) chi_1(2cr).

namespace krv {

// chi_1(x) (n = 0) or chi_2(x) (n = 1); x = 2 c r.  x < 0, n outside {0, 1} and x = 0 with
// n = 0 are fatal.
double V11QED(double x, int n);
// Wichmann-Kroll shape function of the distance r in bohr (x = 137.03599911 r); r > 0.
double V13QED(double r);
// Kallen-Sabry shape function (n = 0) and its companion with one more power of 1/t in the
// spectral weight (n = 1), including the factor 3 alpha / (2 pi); checks as V11QED.
double V21QED(double x, int n);

}  // namespace krv
