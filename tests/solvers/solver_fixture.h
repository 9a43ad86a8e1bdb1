#pragma once
// Hydrogen-like problems for the solver tests: the grid a point nucleus gets from the case input
// (h = 0.05, b = 0.1, r(1) = 0.01/(Z m), 2001 points), v = -alpha Z / r with its series, or the
// default extended nucleus with its potential; the closed-form Dirac and Klein-Gordon energies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/nucpot_par.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::test {

constexpr double kAlpha = 0.007297352567899266;
constexpr double kMuon = 206.7682838;
constexpr double kPion = 273.13196479985766;
constexpr double kKaon = 966.1015625723155;

// Closed-form Dirac energy (rest mass excluded) of a point nucleus, particle mass m, written
// without the cancellation of c^2/sqrt(1 + x^2) - c^2.
inline double dirac_energy(double z, int n, int kappa, double m = 1.0, double alpha = kAlpha) {
    const double k = std::abs(kappa);
    const double za = z * alpha;
    const double x = za / (n - k + std::sqrt(k * k - za * za));
    const double s = std::sqrt(1.0 + x * x);
    return -m * x * x / (alpha * alpha * s * (1.0 + s));
}

// Closed-form Klein-Gordon energy (rest mass excluded), l the orbital momentum.
inline double kg_energy(double z, int n, int l, double m, double alpha = kAlpha) {
    const double za = z * alpha;
    const double nn = n - l - 0.5 + std::sqrt((l + 0.5) * (l + 0.5) - za * za);
    const double x = za / nn;
    const double s = std::sqrt(1.0 + x * x);
    return -m * x * x / (alpha * alpha * s * (1.0 + s));
}

inline double dirac_gamma(double z, int kappa, double alpha = kAlpha) {
    return std::sqrt(kappa * kappa - (z * alpha) * (z * alpha));
}

inline double rel(double got, double want) { return std::fabs(got / want - 1.0); }

class SolverTest : public ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        reset_modules();
        KRVZOQ_ALOCW(grid_param.npts, false);
    }
    void TearDown() override {
        reset_modules();
        ListingTest::TearDown();
    }

    // Grid of a point nucleus of charge z for a particle of mass ratio m (reduced mass m, the
    // nucleus infinitely heavy), the Coulomb potential and the solver parameters of the checks.
    static void point_coulomb(double z, double m = 1.0, double h = 0.05, double alpha = kAlpha) {
        grid_param.hmesh = h;
        grid_param.bmesh = 0.1;
        grid_param.npnuc = 0;
        grid_param.maxuse = grid_param.npts;
        Mod_RadMesh.r(1) = 0.01 / (z * m);
        MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, h, grid_param.bmesh,
                   grid_param.tmesh);
        nucleus_param.nz = static_cast<int>(z);
        nucleus_param.znuc = z;
        nucleus_param.nuc = 1;
        nucleus_param.redm_el = 1.0;
        nucleus_param.redm_ex = m;
        solver_state.alpha = alpha;
        for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.v(i) = -alpha * z / Mod_RadMesh.r(i);
        origin_series.ser_v.fill(0.0);
        origin_series.ser_v(1) = -alpha * z;
        solver_state.zsolv = z;
        solver_state.tol_e = 1e-12;
        solver_state.max_eadj = 40;
    }

    // The default nucleus of atomic number z (Fermi distribution, infinitely heavy) and its
    // potential as the case input builds them, with grid step h.
    static void default_nucleus(int z, double h = 0.05) {
        grid_param.hmesh = h;
        grid_param.maxuse = grid_param.npts;
        nucleus_param.nz = z;
        nucleus_param.znuc = z;
        nucleus_param.iparti = -1;
        NucleusInput in;
        in.data_given = true;
        in.mass = 500.0;
        NUCPOT_PAR_SET(in);
        NUCPOT_BLD(z);
        nucleus_param.redm_el = 1.0;
        for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.v(i) = kAlpha * Mod_RadMesh.vnuc(i);
        for (int k = 1; k <= 10; ++k) origin_series.ser_v(k) = kAlpha * nucleus_param.ser_vnuc(k);
        solver_state.alpha = kAlpha;
        solver_state.zsolv = z;
        solver_state.tol_e = 1e-12;
        solver_state.max_eadj = 40;
    }

    // Norm of the work solution p, q over 0..r(np), and the integral of Q^2 alone.
    static double norm(double gam, int np) {
        return SDIIN2(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, gam,
                      np, 0, 0);
    }
    static double q_squared(double gam, int np) {
        FArray<double, 1> zero(grid_param.npts), zs(10);
        return SDIIN2(zero, zs, Mod_RadMesh.q, origin_series.ser_q, gam, np, 0, 0);
    }
    std::string listing_text() {
        std::string t;
        for (const std::string& l : listing_lines()) t += l + "\n";
        return t;
    }
    bool listed(const std::string& text) {
        for (const std::string& l : listing_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace krv::test
