#pragma once
// Analytic hydrogen-like orbitals, r^gam poly(r) e^(-a r), stored with their 10-term Taylor
// series on a point-nucleus grid (r(1) = 1e-4, default h and b), for the tests of the integral
// routines of the orbital store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::test {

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

class OrbitalsTest : public ListingTest {
  protected:
    static constexpr double kC = 137.03599911;
    void SetUp() override {
        ListingTest::SetUp();
        reset_modules();  // no option or array of an earlier test leaks into this one
        reset_modules();
        grid(1.0e-4);
        KRVZOQ_ALOC("wfpq", true, 4, grid_param.npts);
    }
    void TearDown() override {
        reset_modules();
        ListingTest::TearDown();
    }
    static void grid(double r1) {
        const int n = grid_param.npts;
        KRVZOQ_ALOCW(n, false);
        Mod_RadMesh.r(1) = r1;
        MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, n, grid_param.hmesh, grid_param.bmesh,
                   grid_param.tmesh);
        grid_param.npnuc = 0;
    }
    // Stores orbital i with components P and Q (a zero Q when q is null).
    static void store(int i, const Analytic& p, const Analytic* q, int kappa, const char* label) {
        wfpq_rec& w = Mod_OrbStore.wfpq(i);
        const int n = grid_param.npts;
        w.np = n;
        w.gam = p.gam;
        for (int t = 1; t <= n; ++t) {
            w.p(t) = p.value(Mod_RadMesh.r(t));
            w.q(t) = q ? q->value(Mod_RadMesh.r(t)) : 0.0;
        }
        p.series(w.ap);
        if (q)
            q->series(w.aq);
        else
            w.aq.fill(0.0);
        jjqnum_rec& o = Mod_deforbit.jjqnum(i);
        o.kappa = kappa;
        o.l = kappa < 0 ? -kappa - 1 : kappa;
        o.jj2 = 2 * std::abs(kappa) - 1;
        Mod_deforbit.laborb_jj(i) = fmt::A(label, 8);
        Mod_deforbit.norb = std::max(Mod_deforbit.norb, i);
    }
    // Dirac 1s of a point nucleus of charge z.
    static void dirac_1s(int i, double z) {
        const double g = std::sqrt(1.0 - (z / kC) * (z / kC));
        const double n =
            std::sqrt(std::pow(2.0 * z, 2.0 * g + 1.0) / (2.0 * std::tgamma(2.0 * g + 1.0)));
        const Analytic p{g, {n * std::sqrt(1.0 + g)}, z};
        const Analytic q{g, {-n * std::sqrt(1.0 - g)}, z};
        store(i, p, &q, -1, "1s");
    }
    static Analytic hydrogen_1s(double z) { return {1.0, {2.0 * std::pow(z, 1.5)}, z}; }
    static Analytic hydrogen_2s(double z) {
        const double c = std::pow(z, 1.5) / (2.0 * std::sqrt(2.0));
        return {1.0, {2.0 * c, -z * c}, z / 2.0};
    }
    static Analytic hydrogen_2p(double z) {
        return {2.0, {std::pow(z, 2.5) / (2.0 * std::sqrt(6.0))}, z / 2.0};
    }
    static double near(double expected, double rel) { return std::abs(expected) * rel; }
};

}  // namespace krv::test
