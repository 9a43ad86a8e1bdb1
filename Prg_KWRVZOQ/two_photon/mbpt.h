#pragma once
// The B-spline box of a configuration-interaction basis.
namespace krv {

// Sets up the B-spline box of the configuration-interaction basis: ns splines of order ks.
// Not available yet: a fatal report.
void MBPT_INIT(int ns, int ks);

}  // namespace krv
