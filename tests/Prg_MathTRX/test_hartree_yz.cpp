// Hartree Y^k and Z^k functions against the closed forms of the hydrogen 1s density
// rho = 4 r^2 e^(-2r) on the grid r(1) = 0.01, h = 0.05, b = 0.1.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "Prg_MathTRX/hartree_yz.h"
#include "tests/Prg_GenUtils/listing_fixture.h"
#include "tests/Prg_MathTRX/log_linear_grid.h"

namespace krv {
namespace {

using test::LogLinearGrid;

constexpr int kNz = 401; // points filled
constexpr int kN = 301;  // density points (r(301) ~ 67 bohr, rho below 1e-55)

struct Density {
    LogLinearGrid g{0.01, 0.05, 0.1, kNz};
    std::vector<double> rho = std::vector<double>(kNz, 0.0);
    std::vector<double> rser = std::vector<double>(10, 0.0);
    Density() {
        for (int i = 0; i < kN; ++i)
            rho[i] = 4.0 * g.r[i] * g.r[i] * std::exp(-2.0 * g.r[i]);
        double c = 4.0;
        for (int m = 1; m <= 10; ++m) {
            rser[m - 1] = c;
            c *= -2.0 / m;
        }
    }
};

using Fn = void (*)(double *, double *, double *, const double *, const double *, const double *,
                    double, int, double, int, int, int, int);
// Uniform signature over the four routines (Z^k ignores kapsum; the Adams forms do not change
// rho).
void y1(double *y, double *s, double *rho, const double *rs, const double *r, const double *d,
        double gam, int kap, double h, int k, int nt, int n, int nz) {
    YKFUN1(y, s, rho, rs, r, d, gam, kap, h, k, nt, n, nz);
}
void z1(double *y, double *s, double *rho, const double *rs, const double *r, const double *d,
        double gam, int, double h, int k, int nt, int n, int nz) {
    ZKFUN1(y, s, rho, rs, r, d, gam, h, k, nt, n, nz);
}
void y2(double *y, double *s, double *rho, const double *rs, const double *r, const double *d,
        double gam, int kap, double h, int k, int nt, int n, int nz) {
    YKFUN2(y, s, rho, rs, r, d, gam, kap, h, k, nt, n, nz);
}
void z2(double *y, double *s, double *rho, const double *rs, const double *r, const double *d,
        double gam, int, double h, int k, int nt, int n, int nz) {
    ZKFUN2(y, s, rho, rs, r, d, gam, h, k, nt, n, nz);
}

double z0_exact(double r) { return 1.0 - (1.0 + 2 * r + 2 * r * r) * std::exp(-2 * r); }
double y0_exact(double r) { return 1.0 - (1.0 + r) * std::exp(-2 * r); }
double z1_exact(double r) {
    return 1.5 * (1.0 - std::exp(-2 * r) * (1 + 2 * r + 2 * r * r + 4.0 / 3.0 * r * r * r)) / r;
}
double y1_exact(double r) { return z1_exact(r) + 2.0 * r * r * std::exp(-2 * r); }

TEST(HartreeFunctions, HydrogenDensityAgainstClosedForms) {
    struct Case {
        const char *what;
        Fn fn;
        int k;
        double (*exact)(double);
        double tol;
        double series_constant; // coefficient of r^(k+1) (Y^k only; NaN for Z^k)
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"YKFUN1 k=0", y1, 0, y0_exact, 2e-8, 1.0}, {"ZKFUN1 k=0", z1, 0, z0_exact, 2e-8, nan},
        {"YKFUN2 k=0", y2, 0, y0_exact, 1e-6, 1.0}, {"ZKFUN2 k=0", z2, 0, z0_exact, 1e-6, nan},
        {"YKFUN1 k=1", y1, 1, y1_exact, 2e-8, 2.0}, {"ZKFUN1 k=1", z1, 1, z1_exact, 2e-8, nan},
        {"YKFUN2 k=1", y2, 1, y1_exact, 1e-6, 2.0}, {"ZKFUN2 k=1", z2, 1, z1_exact, 1e-6, nan},
    };
    for (const Case &c : cases) {
        Density d;
        std::vector<double> y(kNz, -7.0), ser(10, -7.0);
        // kapsum = gam: entry j of the Y^k series multiplies r^(k+j).
        c.fn(y.data(), ser.data(), d.rho.data(), d.rser.data(), d.g.r.data(), d.g.drt.data(), 2.0,
             2, d.g.h, c.k, 10, kN, kNz);
        for (int i = 1; i <= kN; ++i)
            ASSERT_NEAR(y[i - 1], c.exact(d.g.r[i - 1]), c.tol) << c.what << " point " << i;
        // Beyond the density: the outward function times r^k stays constant.
        const double tail = y[kN - 1] * std::pow(d.g.r[kN - 1], c.k);
        for (int i = kN + 1; i <= kNz; ++i)
            ASSERT_NEAR(y[i - 1] * std::pow(d.g.r[i - 1], c.k), tail, 1e-12 * tail) << c.what;
        if (std::isnan(c.series_constant)) {
            // Z^k series: rser(m) / (gam + k + m).
            for (int m = 1; m <= 10; ++m)
                EXPECT_DOUBLE_EQ(ser[m - 1], d.rser[m - 1] / (2.0 + c.k + m)) << c.what;
        } else {
            EXPECT_NEAR(ser[0], c.series_constant, 1e-5) << c.what;
            // Density terms at kapsum - k + m: -(2k+1) rser(m) / ((g+k)(g-k-1)), g = gam + m.
            for (int j = 2; j <= 10; ++j) {
                const int m = j - 2 + c.k;
                const double g = 2.0 + m;
                const double want =
                    m >= 1 ? -(2 * c.k + 1) * d.rser[m - 1] / ((g + c.k) * (g - c.k - 1)) : 0.0;
                EXPECT_DOUBLE_EQ(ser[j - 1], want) << c.what << " entry " << j;
            }
            // The series reproduces Y^k at r(1).
            double s = 0.0;
            for (int j = 1; j <= 10; ++j)
                s += ser[j - 1] * std::pow(d.g.r[0], c.k + j);
            EXPECT_NEAR(s, y[0], 1e-12 * y[0]) << c.what;
        }
    }
}

TEST(HartreeFunctions, PowerDensityAndAgreementOfBothForms) {
    // rho = r^2 on the whole grid (no cut-off needed for Z^k): Z^k = r^3 / (k + 3).
    LogLinearGrid g(0.01, 0.05, 0.1, 101);
    // k = -1 is the lower multipole of the retardation kernel of two s orbitals.
    for (auto [k, tol1, tol2] :
         {std::tuple{-1, 1e-6, 1e-5}, std::tuple{0, 1e-6, 1e-5}, std::tuple{2, 1e-5, 1e-4}}) {
        std::vector<double> rho(g.n), rser(10, 0.0), z(g.n), ser(10);
        rser[0] = 1.0;
        for (int i = 0; i < g.n; ++i)
            rho[i] = g.r[i] * g.r[i];
        ZKFUN1(z.data(), ser.data(), rho.data(), rser.data(), g.r.data(), g.drt.data(), 2.0, g.h, k,
               10, g.n, g.n);
        for (int i = 0; i < g.n; ++i) {
            const double want = std::pow(g.r[i], 3) / (k + 3);
            ASSERT_NEAR(z[i], want, tol1 * want) << "ZKFUN1 k=" << k << " point " << i + 1;
        }
        std::vector<double> z2v(g.n);
        ZKFUN2(z2v.data(), ser.data(), rho.data(), rser.data(), g.r.data(), g.drt.data(), 2.0, g.h,
               k, 10, g.n - 2, g.n);
        // The rule takes rho as 0 beyond n, so the last point is left out.
        for (int i = 0; i < g.n - 3; ++i) {
            const double want = std::pow(g.r[i], 3) / (k + 3);
            ASSERT_NEAR(z2v[i], want, tol2 * want) << "ZKFUN2 k=" << k << " point " << i + 1;
        }
    }
    // Y^2 by both forms for rho = r^4 e^(-2r) (leading power above k + 1, so the series has no
    // pole), where r(1)^3 does not underflow.  The inward Adams integration of YKFUN1 carries a
    // relative error of some 1e-5 down to r(1) here (more for larger k).
    {
        LogLinearGrid gg(0.01, 0.05, 0.1, kNz);
        std::vector<double> ra(kNz, 0.0), rs(10), ya(kNz), yb(kNz), sa(10), sb(10);
        for (int i = 0; i < kN; ++i)
            ra[i] = std::pow(gg.r[i], 4) * std::exp(-2.0 * gg.r[i]);
        double c = 1.0;
        for (int m = 1; m <= 10; ++m) {
            rs[m - 1] = c;
            c *= -2.0 / m;
        }
        std::vector<double> rb = ra;
        YKFUN1(ya.data(), sa.data(), ra.data(), rs.data(), gg.r.data(), gg.drt.data(), 4.0, 4, gg.h,
               2, 10, kN, kNz);
        YKFUN2(yb.data(), sb.data(), rb.data(), rs.data(), gg.r.data(), gg.drt.data(), 4.0, 4, gg.h,
               2, 10, kN, kNz);
        for (int i = 0; i < kNz; ++i)
            ASSERT_NEAR(ya[i], yb[i], 1e-4 * std::fabs(ya[i])) << i;
        EXPECT_NEAR(sa[0], sb[0], 1e-4 * std::fabs(sa[0]));
    }
    std::vector<double> ya(kNz), sa(10);
    // kapsum - k + 1 > nterm: no density term, the constant still comes.
    Density d3;
    YKFUN1(ya.data(), sa.data(), d3.rho.data(), d3.rser.data(), d3.g.r.data(), d3.g.drt.data(), 2.0,
           14, d3.g.h, 4, 10, kN, kNz);
    for (int j = 2; j <= 10; ++j)
        EXPECT_EQ(sa[j - 1], 0.0);
    EXPECT_NE(sa[0], 0.0);
}

TEST(HartreeFunctions, PredictorCorrectorTable) {
    INI_PREDCOR01();
    const predcor_t first = predcor;
    INI_PREDCOR01();
    double ps = 0.0, cs = predcor.wnew + predcor.pred[1] - predcor.corr[1];
    for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(predcor.pred[j], first.pred[j]);
        EXPECT_EQ(predcor.corr[j], first.corr[j]);
        ps += predcor.pred[j];
        if (j >= 2)
            cs += predcor.corr[j];
    }
    EXPECT_EQ(ps, 720.0);
    EXPECT_EQ(cs, 720.0);
    EXPECT_EQ(predcor.pred[1] - predcor.corr[1], 13.5);
    EXPECT_EQ(predcor.divisor, 720.0);
    EXPECT_EQ(predcor.nstep, 5);
    EXPECT_FALSE(predcor.first);
    // The corrector is the blend (475/502) Adams-Moulton(5) + (27/502) predictor.
    const double am5[4] = {-19, 106, -264, 646}, pr[4] = {-1274, 2616, -2774, 1901};
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(predcor.corr[j + 2], 0.9462151394422311 * am5[j] + 0.05378486055776888 * pr[j],
                    1e-12);
    EXPECT_NEAR(predcor.corr[1], 0.9462151394422311 * 251.0, 1e-12);
}

class HartreeChecks : public test::ListingTest {};

TEST_F(HartreeChecks, AdamsFormsRefuseTooFewPoints) {
    Density d;
    std::vector<double> y(kNz), s(10);
    struct Case {
        int n, nz;
        bool y;
        const char *text;
    };
    for (const Case &c : {Case{5, 400, true, " At least 6 density points"},
                          Case{5, 400, false, " At least 6 density points"},
                          Case{300, 200, true, " The result must have at least as many points"},
                          Case{300, 200, false, " The result must have at least as many points"}}) {
        SetUp();
        if (c.y)
            EXPECT_THROW(YKFUN1(y.data(), s.data(), d.rho.data(), d.rser.data(), d.g.r.data(),
                                d.g.drt.data(), 2.0, 2, d.g.h, 0, 10, c.n, c.nz),
                         RunStop);
        else
            EXPECT_THROW(ZKFUN1(y.data(), s.data(), d.rho.data(), d.rser.data(), d.g.r.data(),
                                d.g.drt.data(), 2.0, d.g.h, 0, 10, c.n, c.nz),
                         RunStop);
        bool found = false;
        for (const std::string &l : listing_lines())
            found |= l.find(c.text) != std::string::npos;
        EXPECT_TRUE(found) << c.text;
    }
}

TEST_F(HartreeChecks, RecurrencesRefuseTooFewPoints) {
    Density d;
    std::vector<double> y(kNz), s(10);
    for (bool yk : {true, false}) {
        SetUp();
        if (yk)
            EXPECT_THROW(YKFUN2(y.data(), s.data(), d.rho.data(), d.rser.data(), d.g.r.data(),
                                d.g.drt.data(), 2.0, 2, d.g.h, 0, 10, 2, 400),
                         RunStop);
        else
            EXPECT_THROW(ZKFUN2(y.data(), s.data(), d.rho.data(), d.rser.data(), d.g.r.data(),
                                d.g.drt.data(), 2.0, d.g.h, 0, 10, 300, 4),
                         RunStop);
        bool found = false;
        for (const std::string &l : listing_lines())
            found |= l.find(" The recurrences need min(n, nz-2) >= 3") != std::string::npos;
        EXPECT_TRUE(found);
    }
}

} // namespace
} // namespace krv
