// Pair densities, Y^k / Z^k / T^k and the Slater and magnetic integrals, checked against closed
// forms of hydrogen-like orbitals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Prg_GenUtils/reversed_products.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "tests/radial/orbital_fixture.h"

namespace krv {
namespace {

class SlaterIntegrals : public test::OrbitalsTest {
  protected:
    // Non-relativistic hydrogen 1s, 2s, 2p with Q = 0, stored as kappa -1, -1, -2 so that the
    // leading power of every pair density is the one the Y^k series assumes.
    void hydrogen() {
        store(1, hydrogenic_1s(1.0), nullptr, -1, "1s");
        store(2, hydrogenic_2s(1.0), nullptr, -1, "2s");
        store(3, hydrogenic_2p(1.0), nullptr, -2, "2p");
    }
};

// The Y^k kernels on the h = 0.05 grid are accurate to about 1e-8 relative (Y^0 of the 1s
// density is within 5e-9 of 1 - e^(-2r)(1 + r)), which bounds the tolerances below.
constexpr double kSlaterRel = 2e-8;
constexpr double kSymmetryRel = 1e-8;

TEST_F(SlaterIntegrals, HydrogenSlaterIntegrals) {
    hydrogen();
    struct Case {
        int i, j, k, l, kk;
        double value;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 0, 5.0 / 8.0},     {1, 1, 2, 2, 0, 17.0 / 81.0},  {1, 2, 1, 2, 0, 16.0 / 729.0},
        {2, 2, 2, 2, 0, 77.0 / 512.0},  {3, 3, 3, 3, 0, 93.0 / 512.0}, {3, 3, 3, 3, 2, 45.0 / 512.0},
        {2, 2, 3, 3, 0, 83.0 / 512.0},  {2, 3, 2, 3, 1, 45.0 / 512.0}, {1, 1, 3, 3, 0, 59.0 / 243.0},
        {1, 3, 1, 3, 1, 112.0 / 2187.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << c.j << c.k << c.l << " k=" << c.kk);
        const double v = RKIRDF(c.i, c.j, c.k, c.l, c.kk);
        EXPECT_NEAR(v, c.value, kSlaterRel * c.value);
        // The second pair against the first pair's potential left in sp.
        EXPECT_EQ(RKIRDF(0, 0, c.k, c.l, c.kk), v);
    }
    EXPECT_EQ(RKIRDF(1, 1, 0, 2, 0), 0.0);
    EXPECT_EQ(RKIRDF(1, 1, 2, -1, 0), 0.0);
}

TEST_F(SlaterIntegrals, SymmetriesOfRk) {
    hydrogen();
    for (int kk : {0, 1, 2}) {
        SCOPED_TRACE(kk);
        const double a = RKIRDF(1, 3, 2, 3, kk);
        EXPECT_NEAR(RKIRDF(2, 3, 1, 3, kk), a, kSymmetryRel * std::abs(a));
        EXPECT_NEAR(RKIRDF(3, 1, 2, 3, kk), a, 1e-13 * std::abs(a));  // same density
        EXPECT_NEAR(RKIRDF(1, 3, 3, 2, kk), a, 1e-13 * std::abs(a));
    }
}

TEST_F(SlaterIntegrals, DiracOneSDirectIntegral) {
    const double expected[] = {0.6250122556592898, 6.262296716033945, 58.09556192548666};
    const double z[] = {1.0, 10.0, 80.0};
    for (int n = 0; n < 3; ++n) {
        dirac_1s(1, z[n]);
        EXPECT_NEAR(RKIRDF(1, 1, 1, 1, 0), expected[n], 1e-8 * expected[n]) << z[n];
    }
}

TEST_F(SlaterIntegrals, YkSeriesContinuesTheGridValuesAndCallerDensities) {
    hydrogen();
    const double r1 = Mod_RadMesh.r(1);
    for (int kk : {0, 1, 2}) {
        SCOPED_TRACE(kk);
        const int i = kk == 1 ? 1 : 3, j = 3;
        YZKRDF(i, j, kk, 0);
        double s = 0.0;
        for (int m = nser; m >= 1; --m) s = s * r1 + origin_series.ser_sp(m);
        s *= std::pow(r1, kk + 1);
        EXPECT_NEAR(s, Mod_RadMesh.sp(1), 1e-10 * std::abs(Mod_RadMesh.sp(1)));
    }
    // The 1s density P^2 (leading power 2 = k + 2 for k = 0) given by the caller.
    YZKRDF(1, 1, 0, 0);
    const FArray<double, 1> y_store = Mod_RadMesh.sp;
    const int np = origin_series.np_sq;
    YZKRDF(0, np, 0, 0);
    EXPECT_EQ(origin_series.gam_sq, 2.0);
    for (int t : {1, 100, 1000}) EXPECT_NEAR(Mod_RadMesh.sp(t), y_store(t), 1e-14) << t;
}

TEST_F(SlaterIntegrals, YEqualsZPlusT) {
    dirac_1s(1, 10.0);
    store(2, hydrogenic_2p(10.0), nullptr, -2, "2p");
    const int n = grid_param.npts;
    FArray<double, 1> t(n), y(n), zf(n), ts(nser), ys(nser), zs(nser);
    for (int kk : {1, 3}) {
        TYZKRDF(1, 2, kk, t, y, zf, ts, ys, zs, true, true, true);
        const int last = std::min(origin_series.np_sq, grid_param.maxuse - 2);
        EXPECT_EQ(t(last), 0.0);
        EXPECT_EQ(t(last + 1), 0.0);
        double ymax = 0.0;
        for (int i = 1; i <= n; ++i) ymax = std::max(ymax, std::abs(y(i)));
        for (int i = 1; i <= last; i += 7) EXPECT_NEAR(y(i), zf(i) + t(i), 1e-6 * ymax) << i;
    }
    // Nothing requested: three zero functions, the cross density still in sq.
    y.fill(1.0);
    ys.fill(1.0);
    TYZKRDF(1, 2, 1, t, y, zf, ts, ys, zs, false, false, false);
    EXPECT_EQ(y(5), 0.0);
    EXPECT_EQ(ys(1), 0.0);
    EXPECT_EQ(Mod_RadMesh.sq(100), Mod_OrbStore.wfpq(1).p(100) * Mod_OrbStore.wfpq(2).q(100));
}

// The table rows are the Taylor coefficients of e^y / (1 + y^k e^y) (for k >= 10 the row of
// e^y itself, the y^k e^y term not reaching the tenth coefficient).
TEST(RegulMagK, RowsAreTaylorCoefficientsOfTheRegularisingFactor) {
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE(k);
        std::vector<double> e(nser), d(nser, 0.0), g(nser, 0.0);
        double f = 1.0;
        for (int m = 0; m < nser; ++m) {
            e[static_cast<std::size_t>(m)] = f;
            f /= m + 1;
        }
        d[0] = 1.0;
        for (int m = k; m < nser; ++m) d[static_cast<std::size_t>(m)] += e[static_cast<std::size_t>(m - k)];
        for (int m = 0; m < nser; ++m) {  // g = e / d by series division
            double s = e[static_cast<std::size_t>(m)];
            for (int i = 1; i <= m; ++i) s -= d[static_cast<std::size_t>(i)] * g[static_cast<std::size_t>(m - i)];
            g[static_cast<std::size_t>(m)] = s / d[0];
        }
        FArray<double, 1> row(nser);
        REGULMAGK(1.0, row, k, nser);  // scale 1: the table row itself
        for (int m = 0; m < nser; ++m)
            EXPECT_NEAR(row(m + 1), g[static_cast<std::size_t>(m)], 2e-15) << m + 1;
    }
    // Scaling by the scale x: coef(m) = c(k, m) x^(1-m) x^-k; k = -1 gives (x, 0, ..., 0).
    FArray<double, 1> coef(nser);
    REGULMAGK(0.5, coef, 2, nser);
    EXPECT_DOUBLE_EQ(coef(1), 4.0);
    EXPECT_DOUBLE_EQ(coef(4), -1.833333333333333 * 4.0 * 8.0);
    REGULMAGK(0.5, coef, -1, nser);
    EXPECT_EQ(coef(1), 0.5);
    EXPECT_EQ(coef(2), 0.0);
}

TEST_F(SlaterIntegrals, RegularisationRaisesThePowerAndOnlyDuringTheMagneticIntegral) {
    dirac_1s(1, 10.0);
    const wfpq_rec& w = Mod_OrbStore.wfpq(1);
    const double r1 = Mod_RadMesh.r(1);
    origin_series.regul_mag = true;
    YZKRDF(1, 1, 2, 1);
    EXPECT_EQ(origin_series.gam_sq, 2.0 * w.gam + 2.0);
    EXPECT_NEAR(origin_series.ser_sq(1), w.ap(1) * w.aq(1) / std::pow(2.0 * r1, 2),
                1e-15 * std::abs(origin_series.ser_sq(1)));
    origin_series.regul_mag = false;

    scf_control.lmag_opt = false;
    const double sym = RKIMAG(1, 1, 1, 1, 0, 1);
    EXPECT_EQ(RKIMAG(1, 1, 1, 1, 0, 0), sym);  // mode 0 is the symmetric form
    EXPECT_EQ(RKIMAG(1, 1, 1, -1, 0, 1), 0.0);
    scf_control.lmag_opt = true;
    RKIMAG(1, 1, 1, 1, 1, 1);
    EXPECT_FALSE(origin_series.regul_mag);
}

// With the regularisation the density series starts k powers higher; the Y^k series (leading
// power k + 1) and the Z^k series (leading power gam_sq + 1) must still continue the grid values
// at r(1), and the one-sided magnetic integral must use that Z^k power.  The Y^k series agrees to
// the truncation of the 10-term product with the regularising series (about 2e-5 for k = 3).
TEST_F(SlaterIntegrals, RegularisedSeriesContinueThePotentialsAtTheFirstPoint) {
    // A grid starting at r(1) = 0.01, so that the part below r(1) shows in the integral.
    Mod_RadMesh.r(1) = 0.01;
    MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, grid_param.hmesh, grid_param.bmesh,
               grid_param.tmesh);
    const test::Analytic q1{1.0, {0.04}, 1.0}, q2{2.0, {0.01}, 0.5};
    store(1, hydrogenic_1s(1.0), &q1, -1, "1s");
    store(2, hydrogenic_2p(1.0), &q2, -2, "2p");
    const double r1 = Mod_RadMesh.r(1);
    auto series_at_r1 = [r1](double lead) {
        double s = 0.0;
        for (int m = nser; m >= 1; --m) s = s * r1 + origin_series.ser_sp(m);
        return s * std::pow(r1, lead);
    };
    for (int kk : {1, 2, 3}) {
        SCOPED_TRACE(kk);
        origin_series.regul_mag = true;
        YZKRDF(1, 2, kk, 1);
        EXPECT_NEAR(series_at_r1(kk + 1.0), Mod_RadMesh.sp(1), 1e-4 * std::abs(Mod_RadMesh.sp(1)));
        YZKRDF(1, 2, kk, -1);
        const double zpow = origin_series.gam_sq + 1.0;
        EXPECT_EQ(zpow, 4.0 + kk);
        EXPECT_NEAR(series_at_r1(zpow), Mod_RadMesh.sp(1), 1e-12 * std::abs(Mod_RadMesh.sp(1)));
        const double by_hand = DSORDF(1, 2, -1, -2, zpow);
        origin_series.regul_mag = false;
        scf_control.lmag_opt = true;
        EXPECT_EQ(RKIMAG(1, 2, 1, 2, kk, -1), by_hand);
        EXPECT_EQ(RKIMAG(0, 0, 1, 2, kk, -1), by_hand);  // the potential left in sp, reused
        scf_control.lmag_opt = false;
    }
}

TEST_F(SlaterIntegrals, NegativeRegularisationOrderIsRefused) {
    FArray<double, 1> coef(nser);
    bool stopped = false;
    try {
        REGULMAGK(1.0, coef, -2, nser);
    } catch (const RunStop&) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    const std::vector<std::string> out = listing_lines();
    EXPECT_NE(std::find(out.begin(), out.end(), "  k must be larger or equal to -1"), out.end());
}

}  // namespace
}  // namespace krv
