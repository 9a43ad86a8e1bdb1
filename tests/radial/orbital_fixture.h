#pragma once
// Analytic orbitals in the orbital store, each with its 10-term origin series, for the tests of
// the radial integrals: the Dirac 1s of a hydrogen-like point nucleus and the non-relativistic
// hydrogenic 1s, 2s, 2p.
//   OrbitalTest: the test builds its grid (point_grid: the log-linear grid of a point nucleus
//     with its potential) and sizes the store (orbitals); labels are stored left-justified as
//     the case input gives them and orbitals end where P falls below 1e-150.
//   OrbitalsTest: four orbital slots on the grid r(1) = 1e-4 with the default step and slope;
//     labels right-justified in 8 characters, every point kept, norb the highest one stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::test {

constexpr double light_speed = 137.03599911;

// A radial function r^gam * poly(r) * exp(-a r), its grid values and its 10 Taylor coefficients.
struct Analytic {
    double gam;
    std::vector<double> poly;  // poly(r) = sum_k poly[k] r^k
    double a;
    double value(double r) const {
        double s = 0.0;
        for (std::size_t k = poly.size(); k-- > 0;) s = s * r + poly[k];
        return std::pow(r, gam) * s * std::exp(-a * r);
    }
    // Coefficients of poly(r) e^(-a r) in powers r^(m-1), m = 1..10.
    void series(FArray<double, 1>& c) const {
        std::vector<double> e(nser);
        double f = 1.0;
        for (int m = 0; m < nser; ++m) {
            e[static_cast<std::size_t>(m)] = f;
            f *= -a / (m + 1);
        }
        for (int m = 0; m < nser; ++m) {
            double s = 0.0;
            for (std::size_t k = 0; k < poly.size() && static_cast<int>(k) <= m; ++k)
                s += poly[k] * e[static_cast<std::size_t>(m) - k];
            c(m + 1) = s;
        }
    }
};

class OrbitalTest : public ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        reset_modules();  // no option or array of an earlier test leaks into this one
        KRVZOQ_ALOCW(grid_param.npts, false);
    }
    void TearDown() override {
        reset_modules();
        ListingTest::TearDown();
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

    // Orbital i with components P and Q (a zero Q when q is null), its series, gam, quantum
    // numbers and the 8-character label.  With cut, np is the last point where |P| >= 1e-150 (at
    // least 11) and the points beyond are cleared; otherwise np is every point.
    static void put_orbital(int i, const Analytic& p, const Analytic* q, int kappa,
                            const std::string& label8, bool cut) {
        wfpq_rec& w = Mod_OrbStore.wfpq(i);
        const int npts = grid_param.npts;
        for (int n = 1; n <= npts; ++n) {
            w.p(n) = p.value(Mod_RadMesh.r(n));
            w.q(n) = q ? q->value(Mod_RadMesh.r(n)) : 0.0;
        }
        int np = npts;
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
        w.gam = p.gam;
        p.series(w.ap);
        if (q)
            q->series(w.aq);
        else
            w.aq.fill(0.0);
        jjqnum_rec& o = Mod_deforbit.jjqnum(i);
        o.kappa = kappa;
        o.l = kappa < 0 ? -kappa - 1 : kappa;
        o.jj2 = 2 * std::abs(kappa) - 1;
        o.kind = 0;
        o.spin = 1;
        Mod_deforbit.laborb_jj(i) = label8;
    }

    // Orbital i with P = r^gam sum_n cp[n] r^n e^(-beta r) and Q likewise.
    static void store(int i, const std::string& label, int kappa, double gam,
                      const std::vector<double>& cp, const std::vector<double>& cq, double beta,
                      bool cut = true) {
        const Analytic p{gam, cp, beta}, q{gam, cq, beta};
        put_orbital(i, p, &q, kappa, pad(label, 8), cut);
    }

    // Dirac 1s of a point nucleus of charge z: gamma = sqrt(1 - (z/c)^2).
    static double dirac_gamma(double z) {
        return std::sqrt(1.0 - (z / light_speed) * (z / light_speed));
    }
    static double dirac_norm(double z) {
        const double g = dirac_gamma(z);
        return std::sqrt(std::pow(2.0 * z, 2.0 * g + 1.0) / (2.0 * std::tgamma(2.0 * g + 1.0)));
    }
    static Analytic dirac_1s_p(double z) {
        const double g = dirac_gamma(z);
        return {g, {dirac_norm(z) * std::sqrt(1.0 + g)}, z};
    }
    static Analytic dirac_1s_q(double z) {
        const double g = dirac_gamma(z);
        return {g, {-dirac_norm(z) * std::sqrt(1.0 - g)}, z};
    }
    static void dirac_1s(int i, double z, const std::string& label = "1s") {
        const Analytic q = dirac_1s_q(z);
        put_orbital(i, dirac_1s_p(z), &q, -1, pad(label, 8), true);
    }

    // Non-relativistic hydrogenic orbitals of charge z (P only).
    static Analytic hydrogenic_1s(double z) { return {1.0, {2.0 * std::pow(z, 1.5)}, z}; }
    static Analytic hydrogenic_2s(double z) {
        const double c = std::pow(z, 1.5) / (2.0 * std::sqrt(2.0));
        return {1.0, {2.0 * c, -z * c}, z / 2.0};
    }
    static Analytic hydrogenic_2p(double z) {
        return {2.0, {std::pow(z, 2.5) / (2.0 * std::sqrt(6.0))}, z / 2.0};
    }

    // Those of Z = 1 (Q = 0), kappa -1, -1, -2.
    static void hydrogen_1s(int i) { store(i, "1s", -1, 1.0, hydrogenic_1s(1.0).poly, {0.0}, 1.0); }
    static void hydrogen_2s(int i) { store(i, "2s", -1, 1.0, hydrogenic_2s(1.0).poly, {0.0}, 0.5); }
    static void hydrogen_2p(int i) { store(i, "2p", -2, 2.0, hydrogenic_2p(1.0).poly, {0.0}, 0.5); }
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

class OrbitalsTest : public OrbitalTest {
protected:
    void SetUp() override {
        OrbitalTest::SetUp();
        Mod_RadMesh.r(1) = 1.0e-4;
        MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, grid_param.hmesh,
                   grid_param.bmesh, grid_param.tmesh);
        grid_param.npnuc = 0;
        KRVZOQ_ALOC("wfpq", true, 4, grid_param.npts);
    }
    // Stores orbital i with components P and Q (a zero Q when q is null) over every point; this
    // store and dirac_1s take the place of OrbitalTest's in these tests.
    static void store(int i, const Analytic& p, const Analytic* q, int kappa, const char* label) {
        put_orbital(i, p, q, kappa, fmt::A(label, 8), false);
        Mod_deforbit.norb = std::max(Mod_deforbit.norb, i);
    }
    // Dirac 1s of a point nucleus of charge z.
    static void dirac_1s(int i, double z) {
        const Analytic q = dirac_1s_q(z);
        store(i, dirac_1s_p(z), &q, -1, "1s");
    }
    static double near(double expected, double rel) { return std::abs(expected) * rel; }
};

}  // namespace krv::test
