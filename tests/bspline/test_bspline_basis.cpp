// Knots, de Boor's primitives, the spline quadrature and the basis matrices.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Prg_MathTRX/lapack.h"
#include "tests/bspline/spline_fixture.h"

namespace krv::test {
namespace {

using Basis = SplineTest;

const FArray<double, 1>& R() { return Mod_RadMesh.r; }
double T(int i) { return Mod_defspline.tknot(i); }

TEST_F(Basis, KnotsOnTheGrid) {
    // Extended nucleus at grid point 41, box edge at 1000: step 21 grid points.
    nucleus_param.nuc = 41;
    MKGRID(kN, kK, 1000, knots());
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(T(i), 0.0) << i;
    for (int i = 0; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(T(12 + i), R()(1) + i * (R()(41) - R()(1)) / 4.0) << i;
    for (int j = 17; j <= 60; ++j) EXPECT_EQ(T(j), R()(1000 - (61 - j) * 21)) << j;
    EXPECT_EQ(T(17), R()(76));
    for (int i = 61; i <= 71; ++i) EXPECT_EQ(T(i), R()(1000)) << i;

    // Point nucleus, box at 480: step 10 and a 5-fold knot at r(1).
    nucleus_param.nuc = 1;
    MKGRID(kN, kK, kBox, knots());
    for (int i = 12; i <= 16; ++i) EXPECT_EQ(T(i), R()(1)) << i;
    EXPECT_EQ(T(60), R()(470));
    EXPECT_EQ(T(17), R()(40));
    EXPECT_EQ(T(71), R()(480));
}

TEST_F(Basis, SizesOutsideTheTablesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        int n, k;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {60, 1, "kspl", " B-spline order outside 2 ... 15"},
        {60, 16, "kspl", " B-spline order outside 2 ... 15"},
        {61, 11, "nspl", " number of B-splines outside k+5 ... 60"},
        {15, 11, "nspl", " number of B-splines outside k+5 ... 60"},
    };
    for (const Case& c : cases)
        for (int routine = 0; routine < 2; ++routine) {
            SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.k) + " " +
                         std::to_string(routine));
            fresh_listing();
            Mod_defspline = {};
            Mod_defspline.tknot.fill(-7.0);
            const int status = stop_status([&] {
                if (routine == 0)
                    MKGRID(c.n, c.k, kBox, knots());
                else
                    INISPL(knots(), c.n, c.k);
            });
            EXPECT_EQ(status, kExitFatal);
            const auto lines = listing_lines();
            auto has = [&](const std::string& s) {
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(s) != std::string::npos; });
            };
            EXPECT_TRUE(has(c.message));
            EXPECT_TRUE(has(c.name));
            EXPECT_TRUE(has(routine == 0 ? "mkgrid" : "inispl"));
            EXPECT_EQ(Mod_defspline.tknot(1), -7.0);
            EXPECT_EQ(Mod_defspline.spl_ready, 0);
            EXPECT_EQ(Mod_defspline.xspl(1, 1), 0.0);
        }
}

TEST_F(Basis, PrimitivesAgainstThePartitionOfUnity) {
    MKGRID(kN, kK, kBox, knots());
    const double* t = knots();
    const double edge = T(kN + kK);
    std::mt19937 gen(20);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    std::vector<double> bcoef(kN);
    double bmax = 0.0;
    for (double& b : bcoef) {
        b = 2.0 * u01(gen) - 1.0;
        bmax = std::max(bmax, std::fabs(b));
    }
    double a[kspl_max * kspl_max], db[kspl_max * 2], bi[kspl_max];
    for (int trial = 0; trial < 100; ++trial) {
        // Points spread over the log-linear grid, so that every knot interval is visited.
        const double x = 1e-5 * std::pow(edge / 1e-5, u01(gen)) * (1.0 - 1e-9);
        int left = 0, mflag = 0;
        INTERV(t, kN + kK, x, left, mflag);
        ASSERT_EQ(mflag, 0);
        ASSERT_LE(T(left), x);
        ASSERT_LT(x, T(left + 1));
        BSPLVD(t, kK, x, left, a, db, 2);
        double sv = 0.0, sd = 0.0, sdabs = 0.0;
        for (int i = 0; i < kK; ++i) {
            sv += db[i];
            sd += db[kspl_max + i];
            sdabs += std::fabs(db[kspl_max + i]);
        }
        EXPECT_NEAR(sv, 1.0, 1e-13) << x;
        EXPECT_NEAR(sd / sdabs, 0.0, 1e-13) << x;

        BSPLVB(t, kK, 1, x, left, bi);
        double s = 0.0;
        for (int i = 1; i <= kK; ++i) s += bcoef[static_cast<std::size_t>(left - kK + i - 1)] * bi[i - 1];
        EXPECT_NEAR(BVALUE(t, bcoef.data(), kN, kK, x, 0), s, 1e-13) << x;
        // BVALUE's derivative against BSPLVD's.
        double sdv = 0.0;
        for (int i = 1; i <= kK; ++i)
            sdv += bcoef[static_cast<std::size_t>(left - kK + i - 1)] * db[kspl_max + i - 1];
        EXPECT_NEAR(BVALUE(t, bcoef.data(), kN, kK, x, 1), sdv, 1e-12 * std::max(1.0, std::fabs(sdv)));

        // index 2 continues a lower order exactly as a fresh call of the higher order.
        double lo[kspl_max], hi[kspl_max];
        BSPLVB(t, 5, 1, x, left, lo);
        BSPLVB(t, kK, 2, x, left, lo);
        BSPLVB(t, kK, 1, x, left, hi);
        for (int i = 0; i < kK; ++i) EXPECT_EQ(lo[i], hi[i]);
    }
    EXPECT_EQ(BVALUE(t, bcoef.data(), kN, kK, edge, 0), 0.0);
    EXPECT_NEAR(BVALUE(t, bcoef.data(), kN, kK, edge * (1.0 - 1e-12), 0), bcoef[kN - 1], 1e-6 * bmax);
    EXPECT_EQ(BVALUE(t, bcoef.data(), kN, kK, 1.0, kK), 0.0);

    int left = 0, mflag = 0;
    INTERV(t, kN + kK, -1.0, left, mflag);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(mflag, -1);
    INTERV(t, kN + kK, edge, left, mflag);
    EXPECT_EQ(left, kN + kK);
    EXPECT_EQ(mflag, 1);
}

TEST_F(Basis, MatricesOfTheBox) {
    basis();
    const Mod_defspline_t& S = Mod_defspline;
    const double edge = T(kN + kK);
    EXPECT_NEAR(edge, 143.775750, 1e-6);

    // Overlap: symmetric, positive definite, and sum_ij S_ij = box radius (partition of unity).
    std::vector<double> s(kN * kN), w(kN);
    double sum = 0.0;
    for (int j = 1; j <= kN; ++j)
        for (int i = 1; i <= kN; ++i) {
            EXPECT_EQ(S.smat(i, j), S.smat(j, i));
            s[static_cast<std::size_t>((i - 1) + kN * (j - 1))] = S.smat(i, j);
            sum += S.smat(i, j);
        }
    EXPECT_NEAR(sum / edge, 1.0, 1e-12);
    ASSERT_EQ(lapack::dsyev('N', 'U', kN, s.data(), kN, w.data()), 0);
    EXPECT_GT(w[0], 1e-7);
    EXPECT_LT(w[kN - 1], 10.0);

    // Derivative matrix: D(i, j) = -int B_j dB_i/dr for i < j (integration by parts, the
    // boundary terms vanish), by the same Gauss rule evaluated here from BSPLVD.
    double dmax = 0.0, vmax = 0.0;
    for (int j = 1; j <= kN; ++j)
        for (int i = 1; i <= kN; ++i) {
            dmax = std::max(dmax, std::fabs(S.dmat(i, j)));
            vmax = std::max(vmax, std::fabs(S.vmat(i, j)));
        }
    std::vector<double> dt(kN * kN, 0.0);  // int B_j dB_i/dr
    double a[kspl_max * kspl_max], db[kspl_max * 2];
    for (int l = kK; l <= kN; ++l) {
        const double h = T(l + 1) - T(l);
        if (h <= 0.0) continue;
        for (int m = 1; m <= kK; ++m) {
            const double x = T(l) + h * S.xg(m);
            BSPLVD(knots(), kK, x, l, a, db, 2);
            for (int ii = 1; ii <= kK; ++ii)
                for (int jj = 1; jj <= kK; ++jj) {
                    const int i = l - kK + ii, j = l - kK + jj;
                    dt[static_cast<std::size_t>((i - 1) + kN * (j - 1))] +=
                        h * S.wg(m) * db[jj - 1] * db[kspl_max + ii - 1];
                }
        }
    }
    for (int i = 1; i <= kN; ++i) {
        EXPECT_EQ(S.dmat(i, i), 0.0);
        for (int j = 1; j <= kN; ++j) {
            EXPECT_EQ(S.dmat(i, j), -S.dmat(j, i));
            if (i < j) {
                EXPECT_NEAR(S.dmat(i, j), -dt[static_cast<std::size_t>((i - 1) + kN * (j - 1))], 1e-12 * dmax)
                    << i << " " << j;
            }
            // V = -1/r: the potential matrix is -R1 (r v = -1 interpolates exactly; v itself
            // would leave 43 h^8 = 2e-9 relative).
            EXPECT_NEAR(S.vmat(i, j), -S.r1mat(i, j), 1e-13 * vmax) << i << " " << j;
        }
    }

    // Projection of f = 1: int B_i dr = (t(i+k) - t(i))/k.
    FArray<double, 1> one(grid_param.npts), ser(nser), b(kN);
    one.fill(1.0);
    ser(1) = 1.0;
    PROSPL(one.data(), ser.data(), 0.0, kBox, b.data(), knots(), R().data(), kN, kK);
    for (int i = 1; i <= kN; ++i)
        EXPECT_NEAR(b(i), (T(i + kK) - T(i)) / kK, 1e-12 * (T(i + kK) - T(i)) / kK) << i;
}

TEST_F(Basis, InterpolationAndProjectionLimits) {
    basis();
    const Mod_defspline_t& S = Mod_defspline;
    // A degree-7 polynomial is interpolated exactly by the 8-point rule (here on points near
    // the origin, where the stencil is one-sided).
    FArray<double, 1> f(grid_param.npts);
    auto poly = [](double x) { return 1.0 + x * (2.0 + x * (-3.0 + x * (0.5 + x * x * x * x * 0.25))); };
    for (int i = 1; i <= grid_param.npts; ++i) f(i) = poly(R()(i));
    for (int l = kK + 5; l <= kK + 8; ++l)
        for (int m = 1; m <= kK; ++m) {
            double val = 0.0;
            INTERP(f.data(), grid_param.npts, val, l, m);
            EXPECT_NEAR(val, poly(S.xspl(m, l)), 1e-11 * std::fabs(poly(S.xspl(m, l))));
        }
    // Below r(1) the potential comes from the series: -1/x exactly.
    const double x0 = S.xspl(1, kK);
    ASSERT_LT(x0, R()(1));
    EXPECT_DOUBLE_EQ(VFSPL(kK, 1), -1.0 / x0);
    // Beyond r(nf) a function contributes nothing: f = 1 cut at grid point 300 projects on the
    // last splines (support beyond r(300)) as zero.
    FArray<double, 1> one(grid_param.npts), ser(nser), b(kN);
    one.fill(1.0);
    ser(1) = 1.0;
    PROSPL(one.data(), ser.data(), 0.0, 300, b.data(), knots(), R().data(), kN, kK);
    EXPECT_EQ(b(kN), 0.0);
    EXPECT_GT(b(1), 0.0);
}

TEST_F(Basis, SetmatBeforeInisplAndIndexLimits) {
    EXPECT_EQ(stop_status([] { SETMAT(kN, kK, knots()); }), kExitFatal);
    bool found = false;
    for (const std::string& l : listing_lines())
        found = found || l.find("spline initialization has not been performed") != std::string::npos;
    EXPECT_TRUE(found);

    fresh_listing();
    MKGRID(kN, kK, kBox, knots());
    INISPL(knots(), kN, kK);
    EXPECT_EQ(stop_status([] { SETMAT(kN, 16, knots()); }), kExitFatal);
    found = false;
    for (const std::string& l : listing_lines())
        found = found || l.find("index too large for 1st dimension of block sbi") != std::string::npos;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace krv::test
