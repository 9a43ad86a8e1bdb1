#pragma once
// Analytic orbitals in the orbital store on the log-linear grid of a point nucleus: the Dirac 1s
// of a hydrogen-like ion and the non-relativistic hydrogenic 1s, 2s, 2p (Q = 0), each with its
// 10-term origin series, for the tests of the radial integrals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_MathTRX/special_functions.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::test {

constexpr double light_speed = 137.03599911;

class OrbitalTest : public ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        reset_modules();  // no option or array of an earlier test leaks into this one
        grid_param = {};
        nucleus_param = {};
        origin_series = {};
        Mod_RadMesh = {};
        Mod_OrbStore = {};
        Mod_deforbit = {};
        solver_state = {};
        scf_control = {};
        const int n = grid_param.npts;
        Mod_RadMesh_t& M = Mod_RadMesh;
        for (FArray<double, 1>* a :
             {&M.r, &M.drt, &M.work, &M.v, &M.p, &M.q, &M.ep, &M.eq, &M.hp, &M.hq, &M.sp, &M.sq,
              &M.ep_def, &M.eq_def, &M.epc, &M.eqc, &M.vnuc, &M.cdnuc})
            a->allocate(n);
    }

    // Grid r(1) = r1, step h, b = 0.1 and the potential of a point nucleus of charge z.
    static void point_grid(double z, double r1, double h = 0.05) {
        grid_param.hmesh = h;
        grid_param.r1_mesh = r1;
        Mod_RadMesh.r(1) = r1;
        MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, h, grid_param.bmesh,
                   grid_param.tmesh);
        nucleus_param.nz = static_cast<int>(z);
        nucleus_param.znuc = z;
        nucleus_param.nuc = 1;
        nucleus_param.ferc = 0.0;
        NUCPOT_BLD(z);
    }
    // The grid of the case input for a point nucleus of charge z: r(1) = 0.01 / z.
    static void point_grid(double z) { point_grid(z, 0.01 / z); }

    static void orbitals(int n) {
        Mod_deforbit.norb = n;
        Mod_OrbStore.wfpq.allocate(n);
        Mod_OrbStore.norb_alloc = n;
        for (int i = 1; i <= n; ++i) {
            Mod_OrbStore.wfpq(i).p.allocate(grid_param.npts);
            Mod_OrbStore.wfpq(i).q.allocate(grid_param.npts);
        }
    }

    // Orbital i with P = r^gam sum_n cp[n] r^n e^(-beta r) and Q likewise, its series, and the
    // table entry.  np: the last point where |P| >= 1e-150 (at least 11), or all points.
    static void store(int i, const std::string& label, int kappa, double gam,
                      const std::vector<double>& cp, const std::vector<double>& cq, double beta,
                      bool cut = true) {
        wfpq_rec& w = Mod_OrbStore.wfpq(i);
        const int npts = grid_param.npts;
        auto value = [&](const std::vector<double>& c, double r) {
            double poly = 0.0, rn = 1.0;
            for (double cn : c) {
                poly += cn * rn;
                rn *= r;
            }
            return std::pow(r, gam) * poly * std::exp(-beta * r);
        };
        int np = npts;
        for (int n = 1; n <= npts; ++n) {
            w.p(n) = value(cp, Mod_RadMesh.r(n));
            w.q(n) = value(cq, Mod_RadMesh.r(n));
        }
        if (cut) {
            np = 11;
            for (int n = npts; n > 11; --n)
                if (std::fabs(w.p(n)) >= 1.0e-150) {
                    np = n;
                    break;
                }
            for (int n = np + 1; n <= npts; ++n) w.p(n) = w.q(n) = 0.0;
        }
        w.np = np;
        w.gam = gam;
        series(cp, beta, w.ap);
        series(cq, beta, w.aq);
        jjqnum_rec& o = Mod_deforbit.jjqnum(i);
        o.kappa = kappa;
        o.l = kappa < 0 ? -kappa - 1 : kappa;
        o.jj2 = 2 * std::abs(kappa) - 1;
        o.kind = 0;
        o.spin = 1;
        std::string lab = label;
        lab.resize(8, ' ');
        Mod_deforbit.laborb_jj(i) = lab;
    }

    // Coefficients of (sum_n c[n] r^n) e^(-beta r) in powers r^(m-1), m = 1..10.
    static void series(const std::vector<double>& c, double beta, FArray<double, 1>& s) {
        for (int m = 1; m <= 10; ++m) {
            double v = 0.0;
            for (int n = 0; n < static_cast<int>(c.size()) && n <= m - 1; ++n) {
                const int e = m - 1 - n;
                double t = c[n];
                for (int q = 1; q <= e; ++q) t *= -beta / q;
                v += t;
            }
            s(m) = v;
        }
    }

    // Dirac 1s of a point nucleus of charge z: gamma = sqrt(1 - (z/c)^2).
    static double dirac_gamma(double z) { return std::sqrt(1.0 - (z / light_speed) * (z / light_speed)); }
    static void dirac_1s(int i, double z, const std::string& label = "1s") {
        const double g = dirac_gamma(z);
        const double n2 = std::pow(2.0 * z, 2.0 * g + 1.0) / (2.0 * GAMMA(2.0 * g + 1.0));
        const double n = std::sqrt(n2);
        store(i, label, -1, g, {n * std::sqrt(1.0 + g)}, {-n * std::sqrt(1.0 - g)}, z);
    }

    // Non-relativistic hydrogenic orbitals of Z = 1 (Q = 0), kappa -1, -1, -2.
    static void hydrogen_1s(int i) { store(i, "1s", -1, 1.0, {2.0}, {0.0}, 1.0); }
    static void hydrogen_2s(int i) {
        const double s = 1.0 / std::sqrt(2.0);
        store(i, "2s", -1, 1.0, {s, -0.5 * s}, {0.0}, 0.5);
    }
    static void hydrogen_2p(int i) {
        store(i, "2p", -2, 2.0, {1.0 / (2.0 * std::sqrt(6.0))}, {0.0}, 0.5);
    }
    // The three of them as orbitals 1, 2, 3 on the Z = 1 grid.
    static void hydrogen_set(double h = 0.05) {
        point_grid(1.0, 0.01, h);
        orbitals(3);
        hydrogen_1s(1);
        hydrogen_2s(2);
        hydrogen_2p(3);
    }

    static double rel_err(double got, double want) { return std::fabs(got / want - 1.0); }
};

}  // namespace krv::test
