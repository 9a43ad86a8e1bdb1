// Quadrature rules, interpolation, linear systems, least squares and Chebyshev evaluation
// against exact integrals, exact polynomials and matrix identities; their fatal reports.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/trace.h"
#include "tests/Prg_MathTRX/math_fixture.h"

namespace krv {
namespace {

// Relative error, for expected values that span many orders of magnitude. want must not be zero:
// 0/0 gives NaN, and a NaN fails the less-than checks.
double rel(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

// Checks the rule first against its closed form for two points, then through the property that
// defines it, exactness up to degree 2n - 1, for all orders from 1 to 100.
TEST(GaussLegendre, TwoPointsAndExactness) {
    double x[2], w[2];
    GAULEG(0.0, 1.0, x, w, 2);
    // The two nodes on [0, 1] are 0.5 -+ 1/(2 sqrt 3), about 0.2113 and 0.7887, with equal weights
    // that add up to the interval length.
    const double h = 1.0 / (2.0 * std::sqrt(3.0));
    EXPECT_NEAR(x[0], 0.5 - h, 1e-15);
    EXPECT_NEAR(x[1], 0.5 + h, 1e-15);
    EXPECT_NEAR(w[0], 0.5, 1e-15);
    EXPECT_NEAR(w[1], 0.5, 1e-15);
    // n points integrate x^k exactly for k <= 2n - 1: on [0, 1] the integral is 1/(k+1).
    for (int n = 1; n <= 100; ++n) {
        std::vector<double> xs(n), ws(n);
        GAULEG(0.0, 1.0, xs.data(), ws.data(), n);
        for (int i = 1; i < n; ++i) ASSERT_LT(xs[i - 1], xs[i]) << n;
        // An odd rule has its middle node at the centre of the interval; for n = 3 that is index 3
        // / 2 = 1.
        if (n % 2 == 1) {
            EXPECT_NEAR(xs[n / 2], 0.5, 1e-15) << n;
        }
        for (int k = 0; k <= 2 * n - 1; ++k) {
            double s = 0.0;
            for (int i = 0; i < n; ++i) s += ws[i] * std::pow(xs[i], k);
            ASSERT_LT(rel(s, 1.0 / (k + 1)), 1e-13) << "n=" << n << " k=" << k;
        }
    }
    // Another interval: the integral of x^3 on [-1, 3] is 20.
    std::vector<double> xs(2), ws(2);
    // The exact value is (3^4 - (-1)^4) / 4 = 80 / 4 = 20. Degree 3 is the highest that two points
    // integrate exactly, so an error in mapping the nodes or scaling the weights to this interval
    // would show.
    GAULEG(-1.0, 3.0, xs.data(), ws.data(), 2);
    EXPECT_NEAR(ws[0] * std::pow(xs[0], 3) + ws[1] * std::pow(xs[1], 3), 20.0, 1e-13);
}

// For one point and alf = 0 the node is the root of 1 - x, and the weight is the whole integral of
// exp(-x), so both are 1.
TEST(GaussLaguerre, WeightsAndMoments) {
    double x1, w1;
    GAULAG(&x1, &w1, 1, 0.0);
    EXPECT_NEAR(x1, 1.0, 1e-14);
    EXPECT_NEAR(w1, 1.0, 1e-14);
    {
        std::vector<double> x(96), w(96);
        GAULAG(x.data(), w.data(), 96, 0.0);
        double s = 0.0;
        for (double v : w) s += v;
        EXPECT_NEAR(s, 1.0, 1e-12);  // Gamma(1)
    }
    // sum w x^k = Gamma(alf + k + 1) for k <= 2n - 1.
    for (double alf : {0.0, 1.5}) {
        // Ten points are exact up to k = 19. For alf = 0 that last moment is 19!, about 1.2e17,
        // while the first is 1, hence the relative comparison.
        const int n = 10;
        std::vector<double> x(n), w(n);
        GAULAG(x.data(), w.data(), n, alf);
        for (int k = 0; k <= 2 * n - 1; ++k) {
            double s = 0.0;
            for (int i = 0; i < n; ++i) s += w[i] * std::pow(x[i], k);
            EXPECT_LT(rel(s, std::tgamma(alf + k + 1.0)), 1e-11) << alf << " " << k;
        }
    }
}

TEST(Interpolation, NevilleAndCoefficients) {
    const double xa[3] = {0.0, 1.0, 2.0}, ya[3] = {1.0, 3.0, 7.0};  // 1 + x + x^2
    for (double x : {-1.5, 0.0, 0.3, 1.0, 1.7, 4.0}) {
        double y, dy;
        POLINT(xa, ya, 3, x, y, dy);
        EXPECT_NEAR(y, 1.0 + x + x * x, 1e-13 * (1 + x * x)) << x;
    }
    double cof[3];
    // Coefficients come back in ascending powers, so 1 + x + x^2 gives three ones here and c4[3]
    // below is the cubic term.
    POLCOF(xa, ya, 3, cof);
    for (double c : cof) EXPECT_NEAR(c, 1.0, 1e-14);
    EXPECT_EQ(xa[1], 1.0);  // inputs unchanged
    EXPECT_EQ(ya[2], 7.0);
    // A cubic through scattered points (none at 0).
    const double xs[4] = {-1.3, 0.4, 2.2, 3.1};
    double ys[4], c4[4];
    for (int i = 0; i < 4; ++i) ys[i] = 2.0 - 0.5 * xs[i] + 0.25 * std::pow(xs[i], 3);
    POLCOF(xs, ys, 4, c4);
    EXPECT_NEAR(c4[0], 2.0, 1e-13);
    EXPECT_NEAR(c4[1], -0.5, 1e-13);
    EXPECT_NEAR(c4[2], 0.0, 1e-13);
    EXPECT_NEAR(c4[3], 0.25, 1e-13);
}

TEST(LinearSystems, GaussJordanInverseAndLu) {
    // A fixed seed makes the sequence of generator outputs the same in each run, so a failure can
    // be repeated.
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Storage is by columns, element (i, j) at i + j * np. With np = 8 and n = 6, two unused
    // entries follow the used ones in each column, so a routine that stepped by n instead of np
    // would read the wrong elements.
    const int n = 6, np = 8;  // leading dimension larger than the order
    std::vector<double> a0(np * np, 0.0), b0(np * 2, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) a0[i + j * np] = u(gen) + (i == j ? 3.0 : 0.0);
    for (int i = 0; i < n; ++i) {
        b0[i] = u(gen);
        b0[i + np] = u(gen);
    }
    // GAUSSJ works in place: the matrix becomes its inverse and the right-hand sides become the
    // solutions. a0 and b0 stay untouched so that the products below can be formed with the
    // original system.
    std::vector<double> ainv = a0, x = b0;
    GAUSSJ(ainv.data(), n, np, x.data(), 2, 2);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += a0[i + k * np] * ainv[k + j * np];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
        }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += a0[i + k * np] * x[k + c * np];
            EXPECT_NEAR(s, b0[i + c * np], 1e-14);
        }
    // LU: same solution, and det = d * prod(diag) = 1 / det(inverse) (checked through A A^-1).
    std::vector<double> lu = a0, bl(b0.begin(), b0.begin() + n);
    std::vector<int> indx(n);
    double d = 0;
    // -1 is neither of the two results tested in this file, so the check for 0 also shows that
    // LUDCMP sets the flag.
    int iflag = -1;
    LUDCMP(lu.data(), n, np, indx.data(), d, iflag);
    ASSERT_EQ(iflag, 0);
    LUBKSB(lu.data(), n, np, indx.data(), bl.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(bl[i], x[i], 1e-14);
    // d carries the sign from the row interchanges. Multiplying it by the diagonal of the factored
    // matrix gives the determinant.
    double det = d;
    for (int i = 0; i < n; ++i) det *= lu[i + i * np];
    std::vector<double> lui = ainv;
    double di = 0;
    // indx can be overwritten here because the back substitution that needed the first permutation
    // is finished.
    LUDCMP(lui.data(), n, np, indx.data(), di, iflag);
    double deti = di;
    for (int i = 0; i < n; ++i) deti *= lui[i + i * np];
    EXPECT_NEAR(det * deti, 1.0, 1e-13);
}

TEST(LinearSystems, LuSingularAndIdentity) {
    // Read by columns: (1, 0, 3), (2, 0, 4), (5, 0, 6).
    double zero_row[9] = {1, 0, 3, 2, 0, 4, 5, 0, 6};  // row 2 zero
    int indx[3] = {0, 0, 0}, iflag = -1;
    double d = 0;
    // LUDCMP reports a singular matrix through iflag and leaves the error count alone, so the
    // caller decides what to do. GAUSSJ, by contrast, ends the job for the same condition in
    // FatalReports.
    const int nerr = Mod_TracErr.nerr;
    LUDCMP(zero_row, 3, 3, indx, d, iflag);
    EXPECT_EQ(iflag, 1);
    EXPECT_EQ(Mod_TracErr.nerr, nerr);
    // Row 2 is twice row 1, so eliminating the first column leaves 4 - 2 * 2 = 0 as the second
    // pivot, exactly and without rounding.
    double singular[4] = {1, 2, 2, 4};  // zero pivot after elimination
    LUDCMP(singular, 2, 2, indx, d, iflag);
    EXPECT_EQ(iflag, 1);
    double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int ind4[4];
    LUDCMP(id, 4, 4, ind4, d, iflag);
    EXPECT_EQ(iflag, 0);
    // No rows are exchanged for the identity, so d keeps its starting sign of +1, and each entry
    // of the one-based permutation names its own row.
    EXPECT_EQ(d, 1.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ind4[i], i + 1);
}

// Basis callback for LFIT: each power is built from the one before, so x = 2 with ma = 4 fills 1,
// 2, 4, 8. ma must be at least 1, since p[0] is written unconditionally.
void cubic_basis(double x, double* p, int ma) {
    p[0] = 1.0;
    for (int i = 1; i < ma; ++i) p[i] = p[i - 1] * x;
}

// The data lie exactly on 1 - 2x + 0.5x^3 at x from -1 to 1.38, so the fit has to return these
// coefficients and a chi-square at rounding level. The equal errors of 0.5 weight each point by 4,
// which scales the covariance but does not move the fitted values.
TEST(LeastSquares, RecoversPolynomialAndCovariance) {
    const int ndat = 15, ma = 4, npc = 6;
    std::vector<double> x(ndat), y(ndat), sig(ndat, 0.5);
    for (int i = 0; i < ndat; ++i) {
        x[i] = -1.0 + 0.17 * i;
        y[i] = 1.0 - 2.0 * x[i] + 0.5 * x[i] * x[i] * x[i];
    }
    std::vector<double> covar(npc * npc, 0.0);
    double chisq = -1;
    {  // all parameters free
        double a[ma] = {0, 0, 0, 0};
        const int ia[ma] = {1, 1, 1, 1};
        LFIT(x.data(), y.data(), sig.data(), ndat, a, ia, ma, covar.data(), npc, chisq, cubic_basis);
        EXPECT_NEAR(a[0], 1.0, 1e-12);
        EXPECT_NEAR(a[1], -2.0, 1e-12);
        EXPECT_NEAR(a[2], 0.0, 1e-12);
        EXPECT_NEAR(a[3], 0.5, 1e-12);
        EXPECT_NEAR(chisq, 0.0, 1e-20);
        // covar = (sum f f^T / sig^2)^-1.
        for (int j = 0; j < ma; ++j)
            for (int k = 0; k < ma; ++k) {
                double s = 0.0;
                for (int l = 0; l < ma; ++l) {
                    double m = 0.0;
                    // Entry (j, l) of the normal matrix: the basis functions are powers, so their
                    // product is x^(j + l). Multiplying by covar must give the identity.
                    for (int i = 0; i < ndat; ++i) m += std::pow(x[i], j + l) / (sig[i] * sig[i]);
                    s += m * covar[l + k * npc];
                }
                EXPECT_NEAR(s, j == k ? 1.0 : 0.0, 1e-10);
            }
    }
    {  // the x^2 coefficient held at its input value: zero row and column in covar
        double a[ma] = {0, 0, 0.0, 0};
        // A zero in ia holds that parameter fixed. Its held value 0 is also the true x^2
        // coefficient, so the other three can still be recovered; holding it elsewhere would shift
        // them.
        const int ia[ma] = {1, 1, 0, 1};
        LFIT(x.data(), y.data(), sig.data(), ndat, a, ia, ma, covar.data(), npc, chisq, cubic_basis);
        EXPECT_NEAR(a[0], 1.0, 1e-12);
        EXPECT_NEAR(a[1], -2.0, 1e-12);
        EXPECT_EQ(a[2], 0.0);
        EXPECT_NEAR(a[3], 0.5, 1e-12);
        for (int k = 0; k < ma; ++k) {
            EXPECT_EQ(covar[2 + k * npc], 0.0);
            EXPECT_EQ(covar[k + 2 * npc], 0.0);
        }
        // With three free parameters the variance of a[3] has to end up at its own index 3, not at
        // position 2 of a compact 3 by 3 matrix.
        EXPECT_GT(covar[3 + 3 * npc], 0.0);
    }
}

TEST(Chebyshev, ClenshawAndTemmeFunctions) {
    // 0.5 c1 + c2 T1 + c3 T2 on [2, 6] at y = (2x - 8)/4.
    const double c[3] = {2.0, 3.0, -1.5};
    for (double xv : {2.0, 3.3, 6.0}) {
        const double yv = (2.0 * xv - 8.0) / 4.0;
        // The first coefficient enters at half weight: 0.5 * 2 = 1. For x = 3.3, y = -0.35 and T2
        // = -0.755, so the sum is 1 - 1.05 + 1.1325 = 1.0825. The points 2 and 6 check that both
        // ends of the interval are accepted.
        EXPECT_NEAR(CHEBEV(2.0, 6.0, c, 3, xv), 1.0 + 3.0 * yv - 1.5 * (2 * yv * yv - 1), 1e-14) << xv;
    }
    double g1, g2, gp, gm;
    // At zero the difference quotient behind g1, (1/Gamma(1-x) - 1/Gamma(1+x)) / (2x), is 0/0, so
    // the expected value is its limit.
    BESCHB(0.0, g1, g2, gp, gm);
    EXPECT_NEAR(gp, 1.0, 1e-14);
    EXPECT_NEAR(gm, 1.0, 1e-14);
    EXPECT_NEAR(g1, -0.5772156649015329, 1e-14);  // d/dx 1/Gamma(1+x) at 0 is Euler's constant
    for (double xv : {-0.5, -0.2, 0.3, 0.5}) {
        BESCHB(xv, g1, g2, gp, gm);
        EXPECT_LT(rel(gp, 1.0 / std::tgamma(1.0 + xv)), 1e-14) << xv;
        EXPECT_LT(rel(gm, 1.0 / std::tgamma(1.0 - xv)), 1e-14) << xv;
    }
}

class NumRecipStops : public test::MathListing {};

// Table-driven: each call must end in a fatal stop, and the listing it leaves is searched for the
// message, the routine name and the closing line.
TEST_F(NumRecipStops, FatalReports) {
    struct Case {
        const char* what;
        std::function<void()> call;
        // Text as passed to the report; the loop puts one more blank in front. An entry that
        // itself starts with a blank is therefore looked for with two.
        std::string message;
        std::string routine;
        std::string value_tail;  // "" when the report names no variable
    };
    const std::vector<Case> cases = {
        {"polint equal abscissae",
         [] {
             const double xa[2] = {1.0, 1.0}, ya[2] = {2.0, 3.0};
             double y, dy;
             POLINT(xa, ya, 2, 0.5, y, dy);
         },
         " Failure of algorithm", "polint", ""},
        {"gaussj zero pivot",
         [] {
             double a[4] = {1, 2, 2, 4}, b[2] = {1, 1};
             GAUSSJ(a, 2, 2, b, 1, 1);
         },
         " Singular matrix 2", "gaussj", ""},
        {"gaussj no pivot",
         [] {
             // Comparisons with NaN are false, so the pivot search finds no candidate at all. That
             // is a different failure from a pivot of zero and has its own message number.
             const double nan = std::numeric_limits<double>::quiet_NaN();
             double a[4] = {nan, nan, nan, nan}, b[2] = {1, 1};
             GAUSSJ(a, 2, 2, b, 1, 1);
         },
         " Singular matrix 1", "gaussj", ""},
        {"lfit nothing free",
         [] {
             const double x[3] = {0, 1, 2}, y[3] = {1, 2, 3}, sig[3] = {1, 1, 1};
             double a[2] = {0, 0}, covar[4], chisq;
             const int ia[2] = {0, 0};
             LFIT(x, y, sig, 3, a, ia, 2, covar, 2, chisq, cubic_basis);
         },
         " No parameters to be fitted", "lfit", "integer variable mfit"},
        {"gaulag Newton steps exhausted",  // the starting guesses are too far off for large alf
         [] {
             std::vector<double> x(100), w(100);
             GAULAG(x.data(), w.data(), 100, 50.0);
         },
         "Too many iterations to find Gauss-Laguerre Weights", "gaulag", ""},
        {"chebev beyond b",
         [] {
             const double c[2] = {1, 1};
             // Just past the upper end, to show that the range check allows no tolerance even for
             // a tiny overshoot.
             CHEBEV(0.0, 1.0, c, 2, 1.0 + 1e-12);
         },
         " x not in range", "chebev", "double precision variable x"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new listing for each case, so that text from an earlier report cannot satisfy the
        // searches below.
        fresh_listing();
        const std::vector<std::string> out = stop_listing(k.call);
        EXPECT_GE(find_line(out, " " + k.message), 0);  // a blank, then the message
        EXPECT_TRUE(contains(out, " Error in programme " + k.routine));
        if (!k.value_tail.empty()) {
            EXPECT_TRUE(contains(out, k.value_tail));
        }
        EXPECT_TRUE(contains(out, " FATAL ERROR JOB ENDED"));
    }
}

}  // namespace
}  // namespace krv
