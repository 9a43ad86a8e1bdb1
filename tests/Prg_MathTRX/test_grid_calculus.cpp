// Grid derivative and end-corrected quadratures: the correction table, the order and segment rules
// of VINT8P, integrals against closed forms, DERIVA on polynomials in t, RINT's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "Prg_MathTRX/grid_calculus.h"
#include "tests/Prg_GenUtils/listing_fixture.h"
#include "tests/Prg_MathTRX/log_linear_grid.h"

namespace krv {
namespace {

using test::LogLinearGrid;

// Fixture for the tests that also check what the routines write to the listing, not just what they
// return.
class GridCalculus : public test::ListingTest {
  protected:
    // Looks for the text as a case-sensitive substring of one listing line, so leading blanks in
    // the expected text count, while anything before or after it is ignored.
    bool listed(const std::string &text) {
        for (const std::string &l : listing_lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// Highest polynomial degree in t that row nq integrates exactly.
int exact_degree(int nq) { return nq % 2 ? nq : nq - 1; }

// Checks the weight table directly, then through RINT on powers of t, including the first degree
// that a row must not integrate exactly.
TEST(EndCorrection, RowsSumToTheirTrapezoidWeightAndIntegratePolynomialsToTheirOrder) {
    for (int nq = 1; nq <= endcor_max; ++nq) {
        // Weights are stored multiplied by the divisor of their row. The trapezoid rule gives the
        // nq end points 1/2 + (nq - 1), so row 3 must sum to 2.5 times its divisor; otherwise
        // constants would not be integrated exactly.
        double sum = 0.0;
        for (int j = 1; j <= nq; ++j)
            sum += endcor_weights[nq][j];
        EXPECT_EQ(sum, (nq - 0.5) * endcor_divisors[nq]) << "row " << nq;

        // t^p on [0, m] with unit steps, m = 2 nq + 3 intervals (relative error).
        const int m = 2 * nq + 3;
        // One degree beyond the exact one is tried as well, which shows that the order is sharp:
        // nq = 4 must be exact up to degree 3 and miss at degree 4. With 2 nq + 4 points, the nq
        // corrected points at each end do not overlap.
        for (int p = 0; p <= exact_degree(nq) + 1; ++p) {
            std::vector<double> f(m + 1);
            for (int i = 0; i <= m; ++i)
                f[i] = std::pow(double(i), p);
            const double got = RINT(f.data(), 1, m + 1, nq, 1.0);
            const double want = std::pow(double(m), p + 1) / (p + 1);
            // The error is relative because the integrals grow quickly: for nq = 7 and p = 7, m is
            // 17 and the integral is 17^8 / 8, about 8.7e8.
            const double err = std::fabs(got / want - 1.0);
            if (p <= exact_degree(nq)) {
                EXPECT_LT(err, 1e-12) << "nq " << nq << " degree " << p;
            } else if (nq <= 11) { // higher rows miss by less than the rounding of their sums
                EXPECT_GT(err, 1e-10) << "nq " << nq << " should not be exact for degree " << p;
            }
        }
    }
}

TEST(Vint8p, OrderOfAPieceFollowsItsIntervalCount) {
    // Indexed by the interval count m; entry 0 is only a placeholder. From m = 3 to 17 the order
    // is (m - 1) / 2 rounded down, so m = 9 gives 4 and m = 10 still gives 4.
    const int expected[] = {0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8};
    for (int m = 1; m <= 17; ++m)
        EXPECT_EQ(vint8p_order(m), expected[m]) << m;
    // From 18 intervals on the order stays at 8, except that multiples of 8 fall back to 7: m = 24
    // gives 7, m = 25 gives 8.
    for (int m = 18; m <= 200; ++m)
        EXPECT_EQ(vint8p_order(m), m % 8 == 0 ? 7 : 8) << m;
}

struct Vint8pFixture : ::testing::Test {
    LogLinearGrid g{1e-3, 0.05, 0.1, 201};
    // Series coefficients are zero by default, so a range that starts at point 1 gets nothing from
    // below r(1) unless a test sets them.
    std::vector<double> a = std::vector<double>(10, 0.0);
    // f chosen so that the scaled integrand f r^l drt equals q(t_i).
    std::vector<double> scaled(int l, const std::function<double(double)> &q) {
        // Dividing by r^l drt cancels the factor VINT8P applies, so the expected result is simply
        // the integral of q over t with step h.
        std::vector<double> f(g.n);
        for (int i = 0; i < g.n; ++i)
            f[i] = q(g.t[i]) / (std::pow(g.r[i], l) * g.drt[i]);
        return f;
    }
    // VINT8P overwrites f with the scaled integrand, so f has to be built again before another
    // call; otherwise the factor would be applied twice.
    double run(std::vector<double> &f, int l, int ja, int jb, int b1, int b2) {
        return VINT8P(f.data(), a.data(), 0.0, l, ja, jb, b1, b2, g.r.data(), g.drt.data(), g.h,
                      10);
    }
};

TEST_F(Vint8pFixture, EmptyRangeReturnsZeroAndLeavesTheArray) {
    // A nonzero coefficient makes the range 1..1 meaningful: if the series part were still added
    // there, the result would be nonzero.
    a[0] = 1.0;
    for (auto [ja, jb] : {std::pair{1, 1}, std::pair{5, 5}, std::pair{9, 3}}) {
        std::vector<double> f(g.n, 2.0);
        EXPECT_EQ(run(f, 2, ja, jb, 0, 0), 0.0);
        EXPECT_EQ(f, std::vector<double>(g.n, 2.0));
    }
}

TEST_F(Vint8pFixture, PiecesAreCutAtTheBreakIndices) {
    // A constant scaled integrand is exact on every piece, whatever the cuts.
    struct Case {
        int ja, jb, b1, b2;
    };
    // The breaks are absent (0), inside the range, beyond its end, or before its start; the last
    // case has a single interval. For 3..150 the expected value is 0.05 * 147 = 7.35 wherever the
    // cuts fall.
    for (const Case &c :
         {Case{3, 150, 0, 0}, Case{3, 150, 41, 0}, Case{3, 150, 41, 99}, Case{3, 150, 200, 0},
          Case{50, 150, 41, 0}, Case{3, 20, 41, 99}, Case{3, 60, 41, 99}, Case{5, 6, 0, 0}}) {
        std::vector<double> f = scaled(-1, [](double) { return 1.0; });
        const std::vector<double> f0 = f;
        EXPECT_NEAR(run(f, -1, c.ja, c.jb, c.b1, c.b2), g.h * (c.jb - c.ja), 1e-13)
            << c.ja << " " << c.jb << " " << c.b1 << " " << c.b2;
        // Side effect: f becomes f r^l drt on ja..jb only.
        EXPECT_NEAR(f[c.ja - 1], 1.0, 1e-14);
        EXPECT_NEAR(f[c.jb - 1], 1.0, 1e-14);
        // With 1-based points, f[jb] is point jb + 1 and f[ja - 2] is point ja - 1, the two
        // neighbours that must stay unscaled. The second index requires ja >= 2.
        EXPECT_EQ(f[c.jb], f0[c.jb]);
        EXPECT_EQ(f[c.ja - 2], f0[c.ja - 2]);
    }
    // One interval is the plain trapezoid.
    std::vector<double> f = scaled(0, [](double t) { return t * t; });
    const double t1 = g.t[9], t2 = g.t[10];
    EXPECT_NEAR(run(f, 0, 10, 11, 0, 0), 0.5 * g.h * (t1 * t1 + t2 * t2), 1e-15);

    // A kink at the break points is integrated exactly only when the pieces end there.
    const int k1 = 41, k2 = 99;
    // Piecewise linear in t, with the slope jumping by 2 at point k1 and by 4 at point k2.
    auto kinked = [&](double t) {
        return std::fabs(t - g.t[k1 - 1]) + 2.0 * std::fabs(t - g.t[k2 - 1]);
    };
    auto exact = [&](double lo, double hi) { // integral of kinked over [lo, hi] in t
        // The derivative of (t - c)|t - c| / 2 is |t - c| on both sides of c, so one formula
        // covers an interval that contains the kink.
        auto prim = [&](double t, double c) { return 0.5 * (t - c) * std::fabs(t - c); };
        return prim(hi, g.t[k1 - 1]) - prim(lo, g.t[k1 - 1]) +
               2.0 * (prim(hi, g.t[k2 - 1]) - prim(lo, g.t[k2 - 1]));
    };
    const double want = exact(g.t[2], g.t[179]);
    f = scaled(1, kinked);
    EXPECT_NEAR(run(f, 1, 3, 180, k1, k2), want, 1e-12);
    f = scaled(1, kinked);
    // Leaving out the second break puts the kink at k2 inside a piece. The required miss proves
    // that the previous agreement came from the cuts.
    EXPECT_GT(std::fabs(run(f, 1, 3, 180, k1, 0) - want), 1e-6);
}

TEST_F(Vint8pFixture, OriginPartOnlyFromThePointOne) {
    // Scaled integrand 0 on the grid: only the series part remains.
    const double gam = 1.5;
    a = {2.0, 0.0, -3.0, 0, 0, 0, 0, 0, 0, 0.5};
    for (int l : {-1, 0, 2}) {
        double want = 0.0;
        for (int k = 1; k <= 10; ++k) {
            // Term k of the integrand is a(k) r^(gam + l + k - 1), which integrates from 0 to r(1)
            // as a(k) r(1)^p / p. This needs p > 0; the smallest here is 1.5 - 1 + 1 = 1.5.
            const double p = gam + l + k;
            want += a[k - 1] * std::pow(g.r[0], p) / p;
        }
        std::vector<double> f(g.n, 0.0);
        EXPECT_NEAR(
            VINT8P(f.data(), a.data(), gam, l, 1, 30, 0, 0, g.r.data(), g.drt.data(), g.h, 10),
            want, 1e-14 * std::fabs(want))
            << l;
        // The same call starting at point 2 must ignore the coefficients, even though they are
        // nonzero.
        f.assign(g.n, 0.0);
        EXPECT_EQ(
            VINT8P(f.data(), a.data(), gam, l, 2, 30, 0, 0, g.r.data(), g.drt.data(), g.h, 10),
            0.0);
    }
}

TEST(Vint8pClosedForms, IntegralsFromTheOrigin) {
    // Grid of the Hartree tests; 1 + 8 terms of the series below r(1).
    LogLinearGrid g(0.01, 0.05, 0.1, 301);
    const int n = 281;
    const double rn = g.r[n - 1];
    // The integrand is r^l f, and f is expanded near the origin as the sum of coef(k) r^(gam + k -
    // 1), so gam is the leading power of f without the factor r^l.
    struct Case {
        const char *what;
        int l;
        double gam;
        std::function<double(double)> f;
        std::function<double(int)> coef; // series coefficient k (1-based)
        double want;
    };
    auto fact = [](int k) { return std::tgamma(k + 1.0); };
    const double e = std::exp(-rn);
    // The first two cases are the same integral of r^2 e^-r, with r^2 placed once in f and once in
    // l; the series must shift its leading power accordingly. The expected values are the full
    // integrals 2!, 2!, 3! and 1/4 less the part beyond r(n).
    const Case cases[] = {
        {"r^2 e^-r", 0, 2.0, [](double r) { return r * r * std::exp(-r); },
         [&](int k) { return std::pow(-1.0, k - 1) / fact(k - 1); },
         2.0 - e * (rn * rn + 2 * rn + 2)},
        {"r^2 * e^-r (l = 2)", 2, 0.0, [](double r) { return std::exp(-r); },
         [&](int k) { return std::pow(-1.0, k - 1) / fact(k - 1); },
         2.0 - e * (rn * rn + 2 * rn + 2)},
        {"r^-1 * r^4 e^-r", -1, 4.0, [](double r) { return std::pow(r, 4) * std::exp(-r); },
         [&](int k) { return std::pow(-1.0, k - 1) / fact(k - 1); },
         6.0 - e * (rn * rn * rn + 3 * rn * rn + 6 * rn + 6)},
        {"r e^-2r", 0, 1.0, [](double r) { return r * std::exp(-2 * r); },
         [&](int k) { return std::pow(-2.0, k - 1) / fact(k - 1); },
         0.25 - std::exp(-2 * rn) * (rn / 2 + 0.25)},
    };
    for (const Case &c : cases) {
        std::vector<double> f(g.n), a(10);
        for (int i = 0; i < g.n; ++i)
            f[i] = c.f(g.r[i]);
        for (int k = 1; k <= 10; ++k)
            a[k - 1] = c.coef(k);
        const double got =
            VINT8P(f.data(), a.data(), c.gam, c.l, 1, n, 0, 0, g.r.data(), g.drt.data(), g.h, 10);
        EXPECT_NEAR(got, c.want, 1e-10 * std::fabs(c.want)) << c.what;
    }
}

TEST_F(GridCalculus, DerivaIsExactForPolynomialsOfDegreeSixInT) {
    LogLinearGrid g(1e-3, 0.05, 0.1, 120);
    auto p = [](double t) {
        return 0.3 + t * (1.0 + t * (-0.5 + t * (0.2 + t * (0.1 + t * (-0.03 + t * 0.004)))));
    };
    // Derivative of p term by term in Horner form, for example 2 * (-0.5) = -1 and 6 * 0.004 =
    // 0.024.
    auto dp = [](double t) {
        return 1.0 + t * (-1.0 + t * (0.6 + t * (0.4 + t * (-0.15 + t * 0.024))));
    };
    // The output starts at 7, so an element that DERIVA leaves unwritten fails the checks for zero
    // at points 1 to 3 and at the five points beyond n.
    std::vector<double> f(g.n), a(10, 0.0), df(g.n + 5, 7.0);
    for (int i = 0; i < g.n; ++i)
        f[i] = p(g.t[i]);
    for (int mode : {0, -1, 1}) {
        DERIVA(f.data(), a.data(), 0.0, df.data(), g.r.data(), g.drt.data(), g.h, g.n, g.n + 5, 0,
               mode, 0);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(df[i - 1], 0.0) << "no series terms";
        for (int i = 4; i <= g.n; ++i) {
            // Undoes the scaling of each mode before comparing with df/dt: mode 0 returns df/dt
            // itself, a negative mode divides it by drt, which gives df/dr, and a positive mode
            // divides it by r.
            const double scale = mode == 0 ? 1.0 : mode < 0 ? g.drt[i - 1] : g.r[i - 1];
            EXPECT_NEAR(df[i - 1] * scale, dp(g.t[i - 1]), 1e-9 * std::fabs(dp(g.t[i - 1])))
                << "mode " << mode << " point " << i;
        }
        for (int i = g.n + 1; i <= g.n + 5; ++i)
            EXPECT_EQ(df[i - 1], 0.0);
    }
}

TEST_F(GridCalculus, DerivaSeriesPointsAndTheOneSidedNuclearPoint) {
    LogLinearGrid g(1e-3, 0.05, 0.1, 60);
    // Points 1..3 are d/dr of the series, even with mode 0.
    const double gam = 1.5;
    std::vector<double> a(10, 0.0), f(g.n, 0.0), df(g.n);
    // The series is 2 r^1.5 - r^3.5, while f is zero on the grid, so a nonzero derivative at
    // points 1 to 3 can only come from the coefficients.
    a[0] = 2.0;
    a[2] = -1.0;
    DERIVA(f.data(), a.data(), gam, df.data(), g.r.data(), g.drt.data(), g.h, g.n, g.n, 10, 0, 0);
    for (int i = 1; i <= 3; ++i) {
        const double r = g.r[i - 1];
        EXPECT_NEAR(df[i - 1], 2.0 * gam * std::pow(r, gam - 1) - (gam + 2) * std::pow(r, gam + 1),
                    1e-14);
    }
    // A kink at jpt: the backward rule over jpt-6..jpt sees only the inner slope.
    a.assign(10, 0.0);
    const int jpt = 20;
    // Slope 1 up to point k and slope 3 after it; subtracting 2 t(k) keeps the function continuous
    // there.
    auto kink = [&](int k) {
        for (int i = 1; i <= g.n; ++i)
            f[i - 1] = i <= k ? g.t[i - 1] : 3.0 * g.t[i - 1] - 2.0 * g.t[k - 1];
    };
    kink(jpt);
    DERIVA(f.data(), a.data(), 0.0, df.data(), g.r.data(), g.drt.data(), g.h, g.n, g.n, 10, 0, jpt);
    EXPECT_NEAR(df[jpt - 1], 1.0, 1e-12);
    // Without jpt the difference rule at the same point mixes both slopes, so the result must move
    // clearly away from 1.
    DERIVA(f.data(), a.data(), 0.0, df.data(), g.r.data(), g.drt.data(), g.h, g.n, g.n, 10, 0, 0);
    EXPECT_GT(std::fabs(df[jpt - 1] - 1.0), 0.1);
    // jpt = 8 uses points 2..8; jpt <= 7 or >= n-2 changes nothing.
    kink(8);
    DERIVA(f.data(), a.data(), 0.0, df.data(), g.r.data(), g.drt.data(), g.h, g.n, g.n, 10, 0, 8);
    EXPECT_NEAR(df[7], 1.0, 1e-12);
    for (int j : {7, g.n - 2}) {
        // The kink is placed at j itself, so a switch to the backward rule there would show up
        // against the plain run.
        kink(j);
        std::vector<double> plain(g.n);
        DERIVA(f.data(), a.data(), 0.0, plain.data(), g.r.data(), g.drt.data(), g.h, g.n, g.n, 10,
               0, 0);
        DERIVA(f.data(), a.data(), 0.0, df.data(), g.r.data(), g.drt.data(), g.h, g.n, g.n, 10, 0,
               j);
        EXPECT_EQ(df, plain) << j;
    }
}

TEST_F(GridCalculus, DerivaRefusesTooFewPoints) {
    // Eight points are one short of the minimum of nine.
    LogLinearGrid g(1e-3, 0.05, 0.1, 8);
    std::vector<double> f(8, 1.0), a(10, 0.0), df(8);
    EXPECT_THROW(
        DERIVA(f.data(), a.data(), 0.0, df.data(), g.r.data(), g.drt.data(), g.h, 8, 8, 10, -1, 0),
        RunStop);
    EXPECT_TRUE(listed(" DERIVA needs at least 9 grid points"));
    EXPECT_TRUE(listed("deriva"));
}

TEST_F(GridCalculus, RintConstantsWarningsAndFatalArguments) {
    std::vector<double> f(40, 2.5);
    // The range 3..2 nq + 4 has 2 nq + 1 intervals and does not start at the first element. For nq
    // = 1 it is 3..6, and the integral is 2.5 * 0.1 * 3 = 0.75.
    for (int nq = 1; nq <= endcor_max; ++nq)
        EXPECT_NEAR(RINT(f.data(), 3, 3 + 2 * nq + 1, nq, 0.1), 2.5 * 0.1 * (2 * nq + 1), 1e-13);

    // Equal limits only give a warning and a zero result, whereas nb < na in the table below is
    // fatal.
    EXPECT_EQ(RINT(f.data(), 5, 5, 7, 0.1), 0.0);
    // The explicit this is needed because the new variable already hides the member function
    // inside its own initializer.
    const auto tail = this->tail(2);
    EXPECT_EQ(tail[0], " ******** Warning RINT called with na=nb=    5");
    EXPECT_EQ(tail[1], " return value will be zero, is really what you want?? ********");

    struct Case {
        int na, nb, nq;
        double h;
        const char *message;
    };
    // Each row breaks one requirement: the order too high or too low, a zero or negative step,
    // reversed limits, or 13 points where two ends of 7 would need 14. The texts also pin the
    // number formats.
    const Case cases[] = {
        {1, 30, 15, 0.1, " RINT called with a wrong value of argument nq=   15"},
        {1, 30, 0, 0.1, " RINT called with a wrong value of argument nq=    0"},
        {1, 30, 7, 0.0, " RINT called with a wrong value of argument h=  0.0000000E+00"},
        {1, 30, 7, -0.5, " RINT called with a wrong value of argument h= -5.0000000E-01"},
        {9, 4, 7, 0.1, " RINT called with wrong value(s) of argument(s) na and/or nb=    9    4"},
        {1, 13, 7, 0.1, " RINT called with too few points for the order"},
    };
    for (const Case &c : cases) {
        // gtest calls SetUp once per test, so it is repeated by hand for each case of the loop.
        SetUp();
        EXPECT_THROW(RINT(f.data(), c.na, c.nb, c.nq, c.h), RunStop) << c.message;
        EXPECT_TRUE(listed(c.message)) << c.message;
        EXPECT_TRUE(listed(" FATAL ERROR JOB ENDED"));
    }
}

} // namespace
} // namespace krv
