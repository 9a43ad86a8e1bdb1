#pragma once
// The log-linear radial grid: t(r) = b r + ln(r / r(1)), grid points at t_i = b r(1) + (i-1) h,
// drt(i) = dr/dt = r(i) / (b r(i) + 1).
#include "Prg_GenUtils/farray.h"

namespace krv {

// Newton steps allowed for one grid point before the grid is declared inaccurate.
constexpr int mesh_newton_max = 30;

// Builds r(2..n) and drt(1..n) from r(1) (set by the caller); arrays by the address of element 1.
// eps is the relative tolerance of each Newton solution.  Fatal report when a point does not
// converge in mesh_newton_max steps.
void MESH_BUILD(double *r, double *drt, int n, double h, double b, double eps);
inline void MESH_BUILD(FArray<double, 1> &r, FArray<double, 1> &drt, int n, double h, double b,
                       double eps) {
    MESH_BUILD(r.data(), drt.data(), n, h, b, eps);
}

} // namespace krv
