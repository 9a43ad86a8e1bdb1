#pragma once
// The B-spline box of the spline tests: the grid of a point nucleus of Z = 1 (r(1) = 0.01,
// h = 0.05, b = 0.1, 2001 points), the potential v = -alpha/r, 60 splines of order 11 with the
// box edge at grid point 480 (r = 143.78 bohr); closed-form Dirac energies of the point nucleus.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/solvers/bspline_basis.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {

constexpr int kN = 60;      // splines
constexpr int kK = 11;      // order
constexpr int kBox = 480;   // grid point of the box edge

class SplineTest : public OrbitalTest {
protected:
    void SetUp() override {
        OrbitalTest::SetUp();
        point_grid(1.0, 0.01, 0.05);
        coulomb(1.0);
    }

    // v = alpha V for V = -z/r, with its origin series.
    static void coulomb(double z) {
        const double a = solver_state.alpha;
        for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.v(i) = -a * z / Mod_RadMesh.r(i);
        origin_series.ser_v.fill(0.0);
        origin_series.ser_v(1) = -a * z;
    }
    static void zero_potential() {
        Mod_RadMesh.v.fill(0.0);
        origin_series.ser_v.fill(0.0);
    }
    static double* knots() { return Mod_defspline.tknot.data(); }
    // Knots, quadrature and matrices of the default box.
    static void basis(int nlast = kBox) {
        MKGRID(kN, kK, nlast, knots());
        INISPL(knots(), kN, kK);
        SETMAT(kN, kK, knots());
    }
    static void spectrum(int kappa) {
        SDHSPL(kN, kappa, Mod_defspline.spl_eig.data(), Mod_defspline.spl_vec.data(),
               1.0 / solver_state.alpha);
        Mod_defspline.nc = kN;
    }

    // Dirac energy (hartree, rest mass excluded) of principal number n and kappa in -z/r.
    static double dirac_energy(int n, int kappa, double z) {
        const double c = 1.0 / solver_state.alpha;
        const double za = z / c;
        const double g = std::sqrt(kappa * kappa - za * za);
        const double d = n - std::abs(kappa) + g;
        return c * c * (1.0 / std::sqrt(1.0 + za * za / (d * d)) - 1.0);
    }
};

}  // namespace krv::test
