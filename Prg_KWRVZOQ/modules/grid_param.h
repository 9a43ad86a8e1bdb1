#pragma once
// grid_param: parameters of the log-linear radial grid t(r) = b r + ln(r / r(1)), with the grid
// points at t_i = b r(1) + (i - 1) h, i = 1..npts.
#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct grid_param_t {
    int npts = npts_default;  // grid points of every radial array; set by the main program (2001)
    int maxuse = npts_default;  // points in use by the integrals / potentials (<= npts)
    double hmesh = 0.05;      // step h of t; IN1_KWRVZOQ default 0.05, deck grid record
    double bmesh = 0.1;       // linear coefficient b (1/bohr); default 0.1
    double r1_mesh = 0.01;    // first grid point r(1) (bohr): deck value for Z = 1 and an
                              // electron, refitted to the nucleus by NUCPOT_PAR
    double tmesh = 1.0e-12;   // relative tolerance of the Newton solutions of the grid equation
    FArray<double, 1> grid_saved = FArray<double, 1>(4);  // (1..4): tmesh, bmesh, hmesh, final r(1);
                              // NUCPOT_PAR; the continuum phase restores the grid from them
    int npnuc = 0;            // quadrature break index at the nuclear radius (nuc for the uniform
                              // sphere, 0 for point and Fermi); NUCPOT_PAR 0, NUCPOT_BLD sets it
};
inline grid_param_t grid_param;

}  // namespace krv
