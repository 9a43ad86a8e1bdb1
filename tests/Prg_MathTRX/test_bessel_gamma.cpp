// Spherical Bessel functions against Rayleigh's closed forms and the Wronskian; Bessel functions
// of fractional order against tabulated values; Gamma; the accelerated alternating series.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/bessel_gamma.h"
#include "tests/Prg_MathTRX/math_fixture.h"

namespace krv {
namespace {

// Compares the outputs of the Bessel, Gamma and alternating-series routines with closed forms,
// tables, the standard library and identities that tie several outputs together. Tolerances are
// relative where magnitudes vary widely and absolute where the expected value can be zero. The
// later tests use the listing fixture to tell calls that end the run from one that counts an error
// and returns. Both groups read the global Mod_TracErr, whose nsub must be back at zero after a
// normal return.
constexpr double kPi = 3.14159265358979323846;

// Divides by the expected value, so want must be nonzero; zero results are checked with EXPECT_EQ
// or EXPECT_NEAR instead. A NaN result fails every EXPECT_LT on this value.
double rel(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

TEST(SphericalBessel, QuotedValues) {
    double j, y;
    // The second output has the opposite sign to the usual y_n: at n = 0, x = 1 it is +cos(1) =
    // 0.5403, not -cos(1).
    BESSJY(0, 1.0, j, y);
    EXPECT_NEAR(j, 0.8414709848078965, 1e-15);
    EXPECT_NEAR(y, 0.5403023058681398, 1e-15);
    BESSJY(0, 0.5, j, y);  // series branch
    EXPECT_NEAR(j, 0.958851077208406, 1e-15);
    EXPECT_NEAR(y, 1.7551651237807455, 2e-15);
    BESSJY(1, 2.0, j, y);  // n_1 = (cos x + x sin x)/x^2
    EXPECT_NEAR(j, (std::sin(2.0) / 2.0 - std::cos(2.0)) / 2.0, 1e-15);
    EXPECT_NEAR(y, (std::cos(2.0) + 2.0 * std::sin(2.0)) / 4.0, 1e-15);
    // Order -1 is accepted and must give exact zeros in both outputs.
    BESSJY(-1, 2.0, j, y);
    EXPECT_EQ(j, 0.0);
    EXPECT_EQ(y, 0.0);
}

// The three branches meet at x = 1: series just below, closed forms (n <= 7) or the
// fractional-order route (n >= 8) at x = 1.
TEST(SphericalBessel, BranchesAgreeAtOne) {
    // The nearest double below 1 differs from it by about 1.1e-16, so the functions themselves
    // barely change and a larger gap comes from the switch of branch.
    const double below = std::nextafter(1.0, 0.0);
    for (int n = 0; n <= 15; ++n) {
        double js, ys, jc, yc;
        BESSJY(n, below, js, ys);
        BESSJY(n, 1.0, jc, yc);
        EXPECT_LT(rel(ys, yc), 1e-12) << n;
        if (n <= 3 || n >= 8) {
            EXPECT_LT(rel(js, jc), 1e-12) << n;
        } else {
            // The closed form cancels between P_n sin x and Q_n cos x; allow that rounding.
            const double p_scale[] = {1, 1, 3, 15, 105, 945, 10395, 135135};
            // p_scale[n] is the size of the cancelling terms, (2n-1)!!, and is indexed only for n
            // = 4 to 7. At n = 7 the tolerance is 1e-15 * 135135 * 0.8415 * 4, about 4.5e-10,
            // while j_7(1) is about 4.8e-7, so only some three digits are required there.
            EXPECT_NEAR(js, jc, 1e-15 * p_scale[n] * std::sin(1.0) * 4) << n;
        }
    }
}

// j_{n-1} n_n - j_n n_{n-1} = 1/x^2 (n_n = -y_n) on every branch, where j_n is free of the
// cancellation of the closed forms for 4 <= n <= 7 at x < 2n.
TEST(SphericalBessel, Wronskian) {
    auto stable = [](int n, double x) { return x < 1.0 || n <= 3 || n >= 8 || x >= 2.0 * n; };
    for (double x : {0.05, 0.3, 0.9, 1.0, 2.5, 7.0, 20.0, 55.0}) {
        double jp, yp;
        BESSJY(0, x, jp, yp);
        for (int n = 1; n <= 15; ++n) {
            double j, y;
            BESSJY(n, x, j, y);
            const double w = jp * y - j * yp;
            // The product mixes two orders, so both must be free of cancellation. At x = 7, n = 4
            // is checked only if 3 and 4 are stable; 4 fails because 7 < 8, which also rules out n
            // = 5.
            if (stable(n, x) && stable(n - 1, x)) {
                EXPECT_LT(rel(w, 1.0 / (x * x)), 1e-12) << "n=" << n << " x=" << x;
            }
            // Carried forward even when the check was skipped, so that the next order always pairs
            // with its direct predecessor.
            jp = j;
            yp = y;
        }
    }
}

TEST(SphericalBessel, OriginSeriesCoefficients) {
    const double x = 1.7;
    double c[10];
    CBESSJ(0, x, c, 10);
    // Coefficients of sin(x r)/(x r) in powers of r; for x = 1.7 the r^2 entry is -2.89/6 =
    // -0.48167.
    const double expect[10] = {1, 0, -x * x / 6, 0, std::pow(x, 4) / 120, 0, -std::pow(x, 6) / 5040, 0,
                               std::pow(x, 8) / 362880, 0};
    // The tolerance is zero where the expected coefficient is zero, so the odd entries must be
    // exactly 0.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(c[i], expect[i], 1e-15 * std::fabs(expect[i]) + 0.0) << i;
    // The truncated series reproduces j_n(x r) for small r.
    for (int n = 0; n <= 5; ++n) {
        CBESSJ(n, x, c, 10);
        const double r = 0.05;
        double s = 0.0;
        // c[i-1] multiplies r^(n+i-1), so the leading power r^n is not stored as a coefficient.
        // With x r = 0.085 the first omitted term is far below the 1e-14 tolerance.
        for (int i = 1; i <= 10; ++i) s += c[i - 1] * std::pow(r, n + i - 1);
        double j, y;
        BESSJY(n, x * r, j, y);
        EXPECT_LT(rel(s, j), 1e-14) << n;
    }
}

TEST(FractionalBessel, TabulatedValuesAndWronskian) {
    struct Case {
        double nu, x, j, y;
    };
    const Case cases[] = {
        {0, 0.5, 0.9384698072408129, -0.44451873350670656},
        {0, 1.9, 0.28181855937438547, 0.49681997128382021},
        {0, 2, 0.22389077914123567, 0.51037567264974512},
        {0, 7, 0.3000792705195556, -0.025949743967209265},
        {0, 30, -0.086367983581040211, -0.11729573168666403},
        {0.3, 0.5, 0.70026048850705466, -0.8080475074774909},
        {0.3, 1.9, 0.47201364515549973, 0.32644954137592951},
        {0.3, 2, 0.42569406198141373, 0.36348280782609223},
        {0.3, 7, 0.25671452095138469, -0.15779522344121503},
        {0.3, 30, -0.13011079142417547, -0.065497771941121577},
        {1, 0.5, 0.24226845767487389, -1.4714723926702431},
        {1, 1.9, 0.58115707271343407, -0.16440577233159526},
        {1, 2, 0.57672480775687339, -0.10703243154093755},
        {1, 7, -0.0046828234823458327, -0.30266723702418487},
        {1, 30, -0.11875106261662294, 0.084425570661747235},
        {2.5, 0.5, 0.0092364078193797245, -14.138547422284622},
        {2.5, 1.9, 0.20291809419040989, -0.89650899232508971},
        {2.5, 2, 0.22392453146891577, -0.82822063244430374},
        {2.5, 7, -0.2834366512016992, 0.12852374780895655},
        {2.5, 30, 0.14120285879928212, 0.036788354967208244},
        {10.7, 0.5, 1.8664613198319782e-14, -1595608145675.2772},
        {10.7, 1.9, 2.7760120201421633e-8, -1089104.0394317594},
        {10.7, 2, 4.76580421238021e-8, -635517.8956515398},
        {10.7, 7, 0.011514322822748504, -3.464139172473129},
        {10.7, 30, -0.028990925312085442, 0.14787484639210858},
    };
    for (const Case& c : cases) {
        double j, y, jp, yp;
        // The argument comes before the order here, the reverse of BESSJY, and y has the usual
        // sign.
        BESSJY2(c.x, c.nu, j, y, jp, yp);
        EXPECT_LT(rel(j, c.j), 1e-10) << c.nu << " " << c.x;
        EXPECT_LT(rel(y, c.y), 1e-10) << c.nu << " " << c.x;
        // The table holds no derivatives; J Y' - Y J' = 2/(pi x) is what checks jp and yp.
        const double w = 2.0 / (kPi * c.x);
        EXPECT_LT(std::fabs(j * yp - y * jp - w), 1e-10 * w) << c.nu << " " << c.x;
    }
    EXPECT_EQ(Mod_TracErr.nsub, 0);  // the name pushed on entry is popped
}

TEST(GammaFunction, Values) {
    EXPECT_LT(rel(GAMMA(1.0), 1.0), 2e-14);
    EXPECT_LT(rel(GAMMA(0.5), 1.7724538509055159), 2e-14);
    EXPECT_LT(rel(GAMMA(8.0), 5040.0), 2e-14);
    EXPECT_NEAR(GAMMLN(10.0), 12.80182748008147, 1e-13);
    // Geometric steps put points both close to the pole at 0 and at large arguments.
    for (double x = 0.05; x < 60.0; x *= 1.37) {
        EXPECT_LT(rel(GAMMA(x), std::tgamma(x)), 2e-14) << x;
        // ln Gamma vanishes at 1 and 2, so the tolerance is absolute while its size is below 1 and
        // relative above.
        EXPECT_NEAR(GAMMLN(x), std::lgamma(x), 2e-14 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
    }
}

TEST(AlternatingSeries, Values) {
    struct Case {
        double x;
        int n;
        double expect;
    };
    // The sum is x - x^2/2^n + x^3/3^n - ..., that is -Li_n(-x). At x = 1, n = 1 plain summation
    // would need on the order of 1e15 terms to reach this tolerance.
    const Case cases[] = {
        {1, 1, 0.6931471805599453},   // ln 2, through the tail estimate
        {1, 3, 0.9015426773696957},   // 3/4 zeta(3)
        {1, 5, 0.9721197704469093},   // 15/16 zeta(5)
        {0.5, 3, 0.4725978446588969}, // -Li3(-1/2)
        {1, 2, 0.82246703342411321824},  // pi^2/12
        {1, 4, 0.94703282949724591758},  // 7 pi^4/720
        {0.5, 1, 0.40546510810816438198},  // ln 1.5
        {0.5, 2, 0.44841420692364620244},  // -Li2(-1/2)
        {0, 3, 0.0},
        {0, 7, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(AITSUM(c.x, c.n), c.expect, 1e-15) << c.x << " " << c.n;
    EXPECT_EQ(Mod_TracErr.nsub, 0);
}

class SpecialStops : public test::MathListing {};

TEST_F(SpecialStops, FatalArgumentsEndTheRun) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string name_line;  // the tail of the value line (the variable's name)
        std::string message;
        std::string routine;
    };
    // Output slots for the calls below, captured by reference; their values are never read.
    double a, b, c, d;
    const std::vector<Case> cases = {
        {"sphbes x = 0", [&] { SPHBES(8, 0.0, a, b); }, "double precision variable  x",
         " should not be negative", "sphbes"},
        {"sphbes n < 0", [&] { SPHBES(-1, 2.0, a, b); }, "integer variable  n", " should not be negative",
         "sphbes"},
        {"bessjy2 x < 0", [&] { BESSJY2(-1.0, 0.5, a, b, c, d); }, "double precision variable  x",
         " should not be negative", "bessjy2"},
        {"bessjy2 nu < 0", [&] { BESSJY2(1.0, -0.5, a, b, c, d); }, "double precision variable  xnu",
         " should not be negative", "bessjy2"},
        {"aitsum x > 1", [] { AITSUM(1.5, 3); }, "double precision variable fac",
         " should be smaller or equal to 1", "aitsum"},
        {"aitsum n < 1", [] { AITSUM(0.5, 0); }, "integer variable n", " should be larger or equal to 1",
         "aitsum"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Without a new listing, text left by the previous case could satisfy the searches below.
        fresh_listing();
        const std::vector<std::string> out = stop_listing(k.call);
        // The value precedes the name on its line, so the name is searched as a substring, whereas
        // the message must match a whole line, leading blank included.
        EXPECT_TRUE(contains(out, k.name_line));
        EXPECT_GE(find_line(out, k.message), 0);
        EXPECT_TRUE(contains(out, " Error in programme " + k.routine));
        EXPECT_TRUE(contains(out, " FATAL ERROR JOB ENDED"));
    }
}

// Outside 0 <= x <= 1 (only x > 1 is refused) the second difference of the partial sums can
// vanish before either the series or its Aitken estimate has settled.
TEST_F(SpecialStops, VanishingAitkenDenominator) {
    // With a negative argument all terms have the same sign, so the series no longer alternates.
    const std::vector<std::string> out = stop_listing([] { AITSUM(-0.802, 3); });
    bool found = false;
    for (const std::string& l : out)
        found = found || l.rfind(" n=   3    fac=-0.802000D+00    l=  91    del=", 0) == 0;
    EXPECT_TRUE(found);
    EXPECT_GE(find_line(out, " Problems with convergence of Aitken"), 0);
    EXPECT_TRUE(contains(out, " Error in programme aitsum"));
}

TEST_F(SpecialStops, ContinuedFractionFailureOnlyCounts) {
    // Nonzero starting values show that the zeros checked below were written by the call.
    double j = 1, y = 1, jp = 1, yp = 1;
    // This call returns, so it is made directly and not through stop_listing, which expects the
    // run to end.
    BESSJY2(1e6, 8.5, j, y, jp, yp);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_EQ(Mod_TracErr.nsub, 0);
    EXPECT_EQ(j, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(jp, 0.0);
    EXPECT_EQ(yp, 0.0);
    const std::vector<std::string> out = listing_lines();
    EXPECT_GE(find_line(out, " x too large should try asymptotic expansion, returning 0"), 0);
    EXPECT_FALSE(contains(out, "FATAL"));
}

}  // namespace
}  // namespace krv
