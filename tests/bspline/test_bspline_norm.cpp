// The norm function of the spline expansion, its root search, RTSAFE and SHLKRV.
#include <cmath>
#include <random>

#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/solvers/bspline_solver.h"
#include "tests/bspline/spline_fixture.h"

namespace krv::test {
namespace {

class Norm : public SplineTest {
protected:
    void SetUp() override {
        SplineTest::SetUp();
        basis();
        spectrum(-1);
        Mod_defspline_t& S = Mod_defspline;
        S.ni = kN + 1;
        S.nf = 2 * kN;
        S.ilamda = 0;
        S.over.fill(0.0);
        S.ymin = 1e100;
    }
    static double c() { return 1.0 / solver_state.alpha; }
    static double ev(int m) { return Mod_defspline.spl_eig(m); }
    static int mbound() {
        int mb = kN;
        for (int m = kN + 1; m <= 2 * kN; ++m)
            if (ev(m) <= 0.0) mb = m;
        return mb;
    }
    static void search() {
        Mod_defspline_t& S = Mod_defspline;
        S.mbound = mbound();
        FNDNOR(S.eroot.data(), S.iroot.data(), S.mbound, S.rnorm.data(), S.elow, S.ymin);
    }
    bool listed(const std::string& text) {
        for (const std::string& l : listing_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// One non-zero overlap: Norm(E) = c^2 over^2 / (eps(m0) - E)^2 equals 1 at eps(m0) -+ c|over|,
// found as the single roots of the two gaps next to eps(m0); every other gap has none.
TEST_F(Norm, SingleOverlapGivesTwoSingleRoots) {
    const int m0 = kN + 2;
    const double w = 0.02;  // c |over|, below both neighbouring gaps
    ASSERT_LT(w, ev(m0 + 1) - ev(m0));
    Mod_defspline.over(m0) = -w / c();
    search();
    const Mod_defspline_t& S = Mod_defspline;
    EXPECT_EQ(S.elow, ev(1));
    const int ngap = S.mbound - kN;
    EXPECT_EQ(ngap, 10);  // ten bound states of kappa = -1 in this box
    for (int g = 1; g <= ngap; ++g) {
        SCOPED_TRACE(g);
        if (g == m0 - kN || g == m0 - kN + 1) {
            const double want = g == m0 - kN ? ev(m0) - w : ev(m0) + w;
            for (int a = 1; a <= 2; ++a) {
                EXPECT_EQ(S.iroot(a, g), 2);
                EXPECT_NEAR(S.eroot(a, g) / want, 1.0, 1e-12);
                EXPECT_NEAR(S.rnorm(a, g), 1.0, 1e-6);
            }
        } else {
            EXPECT_EQ(S.iroot(1, g), -32);
            EXPECT_EQ(S.iroot(2, g), -32);
        }
    }
    EXPECT_EQ(Mod_TracErr.nerr, 0);

    // The selection on its own: ordinal 3 with two roots takes the higher one.
    spl_options.iasolv(1) = 3;
    double e = 0.0;
    int ir = 0, jr = 0;
    select_spline_root(1, S.elow, 0, e, ir, jr);
    EXPECT_TRUE(listed("sdispl"));
    EXPECT_TRUE(listed(" sdispl   ind           2  not enough solutions to chose from, taking the higher possible"));
    EXPECT_EQ(e, S.eroot(1, m0 - kN + 1));
    EXPECT_EQ(ir, 1);
    EXPECT_EQ(jr, m0 - kN + 1);
    // Ordinal 1: the lowest root above emin.
    spl_options.iasolv(1) = 1;
    select_spline_root(1, S.elow, 0, e, ir, jr);
    EXPECT_EQ(jr, m0 - kN);
    select_spline_root(1, e, 0, e, ir, jr);  // the second pass starts above the first choice
    EXPECT_EQ(jr, m0 - kN + 1);
}

// With the negative-energy states the first gap starts at -2c^2; of its two roots only the
// upper one stays.
TEST_F(Norm, NegativeStatesFirstGapKeepsTheUpperRoot) {
    Mod_defspline_t& S = Mod_defspline;
    S.ni = 1;
    S.over(kN) = 100.0 / c();
    S.over(kN + 1) = 0.01 / c();
    ASSERT_LT(std::fabs(-2.0 * c() * c() - ev(kN)), 100.0);
    search();
    EXPECT_EQ(S.elow, -2.0 * c() * c());
    EXPECT_EQ(S.iroot(1, 1), 2);
    EXPECT_EQ(S.iroot(2, 1), 2);
    EXPECT_EQ(S.eroot(1, 1), S.eroot(2, 1));
    // The upper root: nearly ev(n+1) - 0.01 (the far pole adds (100/37558)^2 to the norm).
    EXPECT_NEAR(S.eroot(1, 1), ev(kN + 1) - 0.01, 1e-6);
}

TEST_F(Norm, DerivativeIsTheSlopeOfTheNorm) {
    Mod_defspline_t& S = Mod_defspline;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int m = S.ni; m <= S.nf; ++m) {
        S.over(m) = 0.05 * u(gen) / c();
        for (int mu = 1; mu <= 3; ++mu) S.ovort(mu, m) = u(gen);
    }
    S.is = 1;
    S.js = njs_scratch;
    for (int nl : {0, 3}) {
        S.ilamda = nl;
        for (double e : {-0.7, -0.3, -0.09}) {
            SCOPED_TRACE(testing::Message() << nl << " " << e);
            double f = 0.0, df = 0.0, fp = 0.0, fm = 0.0, d = 0.0, ymin = 1e100;
            const double h = 1e-6;
            IDFNOR(e, f, df, ymin);
            IDFNOR(e + h, fp, d, ymin);
            IDFNOR(e - h, fm, d, ymin);
            EXPECT_NEAR(df / ((fp - fm) / (2 * h)), 1.0, 1e-6);
            EXPECT_LE(ymin, f + 1.0);
            if (nl > 0) {
                // The multipliers make the solution orthogonal to each constraint.
                IDFNOR(e, f, df, ymin);
                for (int mu = 1; mu <= nl; ++mu) {
                    double s = 0.0;
                    for (int m = S.ni; m <= S.nf; ++m) {
                        double num = S.over(m);
                        for (int nu = 1; nu <= nl; ++nu) num += S.alamda(1, nu, njs_scratch) * S.ovort(nu, m);
                        s += S.ovort(mu, m) * num / (ev(m) - e);
                    }
                    EXPECT_NEAR(s, 0.0, 1e-12);
                }
            }
        }
    }
}

TEST_F(Norm, NormFunctionReports) {
    Mod_defspline_t& S = Mod_defspline;
    double f = 0.0, df = 0.0, y = 1e100;
    struct Case {
        int ilamda, is, js;
        const char* message;
    };
    const Case cases[] = {{11, 1, 1, "ilamda greater than dimension  of blocs"},
                          {-1, 1, 1, "ilamda must not be negative"},
                          {1, 0, 1, "should be positive"},
                          {1, 1, 0, "should be positive"}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.message);
        fresh_listing();
        S.ilamda = cs.ilamda;
        S.is = cs.is;
        S.js = cs.js;
        for (int m = S.ni; m <= S.nf; ++m) S.ovort(1, m) = 1.0;
        EXPECT_EQ(stop_status([&] { IDFNOR(-0.3, f, df, y); }), kExitFatal);
        EXPECT_TRUE(listed(cs.message));
    }
    EXPECT_TRUE(listed(" js"));

    // Norm above 1 everywhere: the first gap's walk down gives up (counted), the search then
    // stops the run.
    fresh_listing();
    S.ilamda = 0;
    S.over(kN + 1) = 1e12 / c();  // above 1 down to eps(1) (1e4 eps(1) = -1.3e10) too
    EXPECT_EQ(stop_status([&] { search(); }), kExitFatal);
    EXPECT_TRUE(listed("Could not find an energy negative enough to get Norm(y1)<1"));
    EXPECT_TRUE(listed("minimum value of norm over explored interval is everywhere larger than 1"));
    EXPECT_EQ(Mod_TracErr.nerr, 1);
}

struct Calls {
    static inline int n = 0;
};
void square_minus_two(double x, double& f, double& df, double& ymin) {
    ++Calls::n;
    f = x * x - 2.0;
    df = 2.0 * x;
}
void line_without_slope(double x, double& f, double& df, double& ymin) {
    f = x - 1.0;
    df = 0.0;
}

TEST_F(Norm, RtsafeExits) {
    double ymin = 0.0;
    int iexit = 0;
    EXPECT_NEAR(RTSAFE(square_minus_two, 1.0, 2.0, 1e-12, ymin, iexit), std::sqrt(2.0), 1e-12);
    EXPECT_EQ(iexit, 3);
    // Without a tolerance the iteration runs until the bisection cannot move.
    Calls::n = 0;
    EXPECT_NEAR(RTSAFE(square_minus_two, 1.0, 2.0, 0.0, ymin, iexit), std::sqrt(2.0), 1e-15);
    EXPECT_EQ(iexit, 1);
    EXPECT_EQ(Calls::n, 3 + 6);  // the two ends, the midpoint, six of seven iterations
    // Bisection only: 100 halvings of [-1e30, 1e30] do not reach 1e-12.
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    RTSAFE(line_without_slope, -1e30, 1e30, 1e-12, ymin, iexit);
    EXPECT_EQ(iexit, 4);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_TRUE(listed("maximum number of iterations exceeded"));

    // No sign change over [1.5, 3]; a root exactly at an end point (x - 1 at 1).
    for (int which = 0; which < 2; ++which) {
        fresh_listing();
        const int st = stop_status([&] {
            if (which == 0)
                RTSAFE(square_minus_two, 1.5, 3.0, 1e-12, ymin, iexit);
            else
                RTSAFE(line_without_slope, 1.0, 2.0, 1e-12, ymin, iexit);
        });
        EXPECT_EQ(st, kExitFatal);
        EXPECT_TRUE(listed(" root must be bracketed"));
    }
}

TEST(Shlkrv, SortsAndCarriesBothIndexLists) {
    double a[] = {3.0, 1.0, 2.0};
    int ib[] = {1, 2, 3}, ic[] = {10, 20, 30};
    SHLKRV(3, a, ib, ic);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(a[1], 2.0);
    EXPECT_EQ(a[2], 3.0);
    EXPECT_EQ(ib[0], 2);
    EXPECT_EQ(ib[1], 3);
    EXPECT_EQ(ib[2], 1);
    EXPECT_EQ(ic[0], 20);
    // A longer list, with ties kept in order within a pass, sorts completely.
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> u(0, 20);
    double b[50];
    int i1[50], i2[50];
    for (int i = 0; i < 50; ++i) {
        b[i] = u(gen);
        i1[i] = i;
        i2[i] = -i;
    }
    double orig[50];
    std::copy(b, b + 50, orig);
    SHLKRV(50, b, i1, i2);
    for (int i = 1; i < 50; ++i) EXPECT_LE(b[i - 1], b[i]);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(b[i], orig[i1[i]]);
        EXPECT_EQ(i2[i], -i1[i]);
    }
}

}  // namespace
}  // namespace krv::test
