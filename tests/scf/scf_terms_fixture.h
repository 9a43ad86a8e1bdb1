#pragma once
// Six analytic orbitals on the grid of a point nucleus Z = 2 for the tests of the SCF equation
// terms: 1s, 2s, 3s (kappa -1), 2p* (+1), 2p, 3p (-2), each with a large and a small component
// whose series start at r^gamma of a Dirac orbital of that kappa, with their own occupations;
// the potential store and the average tables sized for them.
//
// contraction(x, ...) = q_x int (P_x X_P + Q_x X_Q) / r dr of exchange columns of orbital x,
// the origin part included: summed over all orbitals it is, by Euler's theorem for a functional
// homogeneous of degree 4 (2 for the one-electron part), -2 E (-E) of the energy whose half
// derivative the builders subtract.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Prg_GenUtils/reversed_products.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_MathTRX/grid_calculus.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {

class ScfTermsTest : public OrbitalTest {
protected:
    static constexpr int kNorb = 6;

    void SetUp() override {
        OrbitalTest::SetUp();
        point_grid(2.0);
        orbitals(kNorb);
        solver_state.alpha = 1.0 / light_speed;
        nucleus_param.redm_el = 1.0;
        // Origin powers of Dirac orbitals of a point nucleus: no density power is an integer.
        const double g1 = dirac_gamma(2.0), g2 = std::sqrt(4.0 - std::pow(2.0 / light_speed, 2));
        store(1, "1s", -1, g1, {2.0}, {-0.05}, 2.0);
        store(2, "2s", -1, g1, {1.0, -1.0}, {-0.02, 0.01}, 1.0);
        store(3, "3s", -1, g1, {1.0, -1.0, 0.2}, {0.01, 0.002}, 0.7);
        store(4, "2p*", 1, g1, {0.0, 1.0}, {0.05}, 1.0);
        store(5, "2p", -2, g2, {1.0}, {0.03}, 1.0);
        store(6, "3p", -2, g2, {1.0, -0.3}, {0.02}, 0.8);
        const double occ[kNorb] = {2.0, 1.5, 1.0, 0.7, 3.0, 1.2};
        for (int i = 1; i <= kNorb; ++i) {
            Mod_OrbStore.wfpq(i).occup = occ[i - 1];
            jjqnum_rec& o = Mod_deforbit.jjqnum(i);
            o.n = i <= 3 ? i : (i == 6 ? 3 : 2);
        }
        Mod_ScfPot_t& s = Mod_ScfPot;
        const int npts = grid_param.npts;
        for (FArray<double, 2>* a : {&s.xps, &s.xqs, &s.vs, &s.xpsm, &s.xqsm, &s.xpsr, &s.xqsr})
            a->allocate(npts, kNorb);
        for (FArray<double, 2>* a : {&s.axps, &s.axqs, &s.avs, &s.axpsm, &s.axqsm, &s.axpsr, &s.axqsr})
            a->allocate(nser, kNorb);
        Mod_ScfState.lagcode.allocate(kNorb, kNorb);
        Mod_ScfState.epslag.allocate(kNorb * (kNorb - 1) / 2);
    }

    // Average table with one G block per pair a > b (slots nplfg(a, b) + k/2 for k = 0..kmax,
    // whatever the parity) and the F blocks unused.
    static void average_table() {
        Mod_CofAng_t& c = Mod_CofAng;
        c.nplfg.allocate(kNorb, kNorb);
        c.afgk.allocate(kNorb * kNorb * 4 + 1);
        c.afgk.fill(0.0);
        int slot = 1;
        for (int a = 1; a <= kNorb; ++a)
            for (int b = 1; b <= kNorb; ++b) {
                c.nplfg(a, b) = slot;
                slot += 4;
            }
    }
    static void set_g(int a, int b, int k, double g) {
        Mod_CofAng.afgk(Mod_CofAng.nplfg(a, b) + k / 2) = g;
    }

    static cofcoul_rec entry(double coef, int a, int b, int c, int d, int k) {
        cofcoul_rec r;
        r.coef = coef;
        r.k = static_cast<int16_t>(k);
        r.o1 = static_cast<int16_t>(a);
        r.o2 = static_cast<int16_t>(b);
        r.o3 = static_cast<int16_t>(c);
        r.o4 = static_cast<int16_t>(d);
        return r;
    }
    // The Coulomb list with only R^k and one-electron entries.
    static void coulomb_list(const std::vector<cofcoul_rec>& rk, const std::vector<cofcoul_rec>& oei) {
        const int n = static_cast<int>(rk.size() + oei.size());
        Mod_CofAng.cofcoul.allocate(std::max(n, 1));
        int e = 0;
        for (const cofcoul_rec& r : rk) Mod_CofAng.cofcoul(++e) = r;
        for (const cofcoul_rec& r : oei) Mod_CofAng.cofcoul(++e) = r;
        cofang_counts = {};
        cofang_counts.nb_rk = static_cast<int>(rk.size());
        cofang_counts.nb_twoel = static_cast<int>(rk.size());
        cofang_counts.nb_cofoei = static_cast<int>(oei.size());
        cofang_counts.nbint = n;
    }

    enum Part { kTotal, kMagnetic, kRetardation };
    static double contraction(int x, Part part = kTotal) {
        const Mod_ScfPot_t& s = Mod_ScfPot;
        const FArray<double, 2>& xp = part == kTotal ? s.xps : part == kMagnetic ? s.xpsm : s.xpsr;
        const FArray<double, 2>& xq = part == kTotal ? s.xqs : part == kMagnetic ? s.xqsm : s.xqsr;
        const FArray<double, 2>& ap = part == kTotal ? s.axps : part == kMagnetic ? s.axpsm : s.axpsr;
        const FArray<double, 2>& aq = part == kTotal ? s.axqs : part == kMagnetic ? s.axqsm : s.axqsr;
        const wfpq_rec& w = Mod_OrbStore.wfpq(x);
        FArray<double, 1> f(grid_param.npts), fs(nser);
        for (int n = 1; n <= w.np; ++n) f(n) = w.p(n) * xp(n, x) + w.q(n) * xq(n, x);
        for (int t = 1; t <= nser; ++t)
            fs(t) = PC1111(w.ap.data(), ap.ptr(1, x), t) + PC1111(w.aq.data(), aq.ptr(1, x), t);
        const double gam = w.gam + std::abs(Mod_deforbit.jjqnum(x).kappa);
        return w.occup * VINT8P(f, fs, gam, -1, 1, w.np, 0, 0, Mod_RadMesh.r, Mod_RadMesh.drt,
                                grid_param.hmesh, nser);
    }
    static double total_contraction(Part part = kTotal) {
        double t = 0.0;
        for (int x = 1; x <= kNorb; ++x) t += contraction(x, part);
        return t;
    }
    // Largest |grid value| of the P and Q columns of orbital x over all points.
    static double column_size(int x, Part part = kTotal) {
        const Mod_ScfPot_t& s = Mod_ScfPot;
        const FArray<double, 2>& xp = part == kTotal ? s.xps : part == kMagnetic ? s.xpsm : s.xpsr;
        const FArray<double, 2>& xq = part == kTotal ? s.xqs : part == kMagnetic ? s.xqsm : s.xqsr;
        double m = 0.0;
        for (int n = 1; n <= grid_param.npts; ++n)
            m = std::max({m, std::abs(xp(n, x)), std::abs(xq(n, x))});
        return m;
    }
    // Relative gap between the P column of orbital x at the first grid points and its origin
    // series (X(r) = r^|kappa| sum_t x(t) r^(t-1)) evaluated there: about (gamma - |kappa|) ln r
    // when the series is placed right, of order 1 when it is off by a power.
    static double series_gap(int x, Part part = kTotal) {
        const Mod_ScfPot_t& s = Mod_ScfPot;
        const FArray<double, 2>& xp = part == kTotal ? s.xps : part == kMagnetic ? s.xpsm : s.xpsr;
        const FArray<double, 2>& ap = part == kTotal ? s.axps : part == kMagnetic ? s.axpsm : s.axpsr;
        const int ak = std::abs(Mod_deforbit.jjqnum(x).kappa);
        double gap = 0.0;
        for (int n = 1; n <= 3; ++n) {
            const double r = Mod_RadMesh.r(n);
            double v = 0.0;
            for (int t = nser; t >= 1; --t) v = v * r + ap(t, x);
            v *= std::pow(r, ak);
            gap = std::max(gap, std::abs(v - xp(n, x)) / std::abs(xp(n, x)));
        }
        return gap;
    }
};

}  // namespace krv::test
