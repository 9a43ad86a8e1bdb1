// The SCF forms of the Dirac solver on Ne9+ (point nucleus): without sources, with a constant
// shift of the potential, and on a manufactured problem whose exact solution is the Dirac 1s:
// the potential gets d(r) = 0.3 e^-r and the sources alpha d P, alpha d Q of the exact orbital
// take it away again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_GenUtils/reversed_products.h"
#include "tests/solvers/solver_fixture.h"

namespace krv {
namespace {

using test::dirac_gamma;
using test::kAlpha;
using test::rel;

constexpr double kZ = 10.0;
constexpr double kE1s = -50.0667420168693;
constexpr double kE2s = -12.52085966293949;

class Sdi3bi : public test::SolverTest {
protected:
    void SetUp() override {
        SolverTest::SetUp();
        point_coulomb(kZ);
        solver_state.isingle = 0;
        solver_state.ino_defcor = 0;
    }
    struct Result {
        double en, anorm;
        int np, mtp;
    };
    // One SDI3BI call of method meth for (n, kappa = -1) from en with origin start p0, q0.
    Result solve(int meth, int n, double en, double p0 = 1.0, double q0 = 0.0, int mtp = 0) {
        solver_state.meth = meth;
        Result r{en, 0.0, 0, mtp};
        SDI3BI(r.en, dirac_gamma(kZ, -1), p0, q0, n, -1, 0, r.np, r.anorm, r.mtp);
        return r;
    }
    // The exact normalised Dirac 1s of the point nucleus: P = a r^g e^-Zr, Q = b r^g e^-Zr.
    static double gam() { return dirac_gamma(kZ, -1); }
    static double norm_1s() {
        const double g = gam();
        return std::sqrt(std::pow(2.0 * kZ, 2.0 * g + 1.0) / (2.0 * std::tgamma(2.0 * g + 1.0)));
    }
    static double p0_1s() { return norm_1s() * std::sqrt(1.0 + gam()); }
    static double q0_1s() { return -norm_1s() * std::sqrt(1.0 - gam()); }
    // Potential v + alpha d and the sources alpha d P, alpha d Q of the exact 1s.
    static void manufactured() {
        Mod_RadMesh_t& R = Mod_RadMesh;
        origin_series_t& S = origin_series;
        const double g = gam();
        std::vector<double> d(10), ps(10), qs(10);
        double f = 1.0;
        for (int k = 0; k < 10; ++k) {
            d[k] = 0.3 * f;        // 0.3 e^-r = sum d_k r^k
            ps[k] = p0_1s() * std::pow(-kZ, k) / std::tgamma(k + 1.0);
            qs[k] = q0_1s() * std::pow(-kZ, k) / std::tgamma(k + 1.0);
            f *= -1.0 / (k + 1);
        }
        for (int i = 1; i <= grid_param.npts; ++i) {
            const double r = R.r(i);
            const double dd = 0.3 * std::exp(-r);
            const double e = std::pow(r, g) * std::exp(-kZ * r);
            R.v(i) += kAlpha * dd;
            R.ep(i) = kAlpha * dd * p0_1s() * e;
            R.eq(i) = kAlpha * dd * q0_1s() * e;
        }
        for (int k = 2; k <= 10; ++k) S.ser_v(k) += kAlpha * d[k - 2];
        S.ser_ep(1) = S.ser_eq(1) = 0.0;
        for (int k = 2; k <= 10; ++k) {
            S.ser_ep(k) = kAlpha * PC1111(ps.data(), d.data(), k - 1);
            S.ser_eq(k) = kAlpha * PC1111(qs.data(), d.data(), k - 1);
        }
    }
    // Norm of the work solution times anorm^2, with the quadrature split at the matching point
    // as methods 3 and 4 take it (without the split their norm is 1 - 2.1e-9).
    static double scaled_norm(const Result& r, bool split) {
        const double n = SDIIN2(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q,
                                origin_series.ser_q, gam(), r.np, 0, split ? r.mtp : 0);
        return n * r.anorm * r.anorm;
    }
};

// Methods 0-3 without sources: the closed form, and the four agree.  Measured errors (relative):
// 1s below 1e-12 (method 2: 7e-13), 2s 7.3e-9 (the step error of a state with a node).
TEST_F(Sdi3bi, WithoutSourcesMethodsZeroToThree) {
    for (const auto& [n, want, tol] : {std::tuple{1, kE1s, 1e-11}, std::tuple{2, kE2s, 1e-8}}) {
        double e0 = 0.0;
        for (int meth = 0; meth <= 3; ++meth) {
            SCOPED_TRACE(testing::Message() << "n " << n << " method " << meth);
            const Result r = solve(meth, n, -kZ * kZ / (2.0 * n * n));
            ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
            EXPECT_LT(rel(r.en, want), tol) << r.en;
            EXPECT_EQ(r.np % 2, 1);
            if (meth == 0) {
                e0 = r.en;
                EXPECT_NEAR(norm(gam(), r.np), 1.0, 1e-10);
            } else {
                EXPECT_LT(rel(r.en, e0), 1e-11);
            }
        }
    }
}

// Method 0 is the local potential alone: sources left by the caller are cleared.
TEST_F(Sdi3bi, MethodZeroClearsTheSources) {
    Mod_RadMesh.ep.fill(1.0);
    Mod_RadMesh.eq.fill(-1.0);
    origin_series.ser_ep.fill(1.0);
    origin_series.ser_eq.fill(1.0);
    const Result r = solve(0, 1, -50.0);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(r.en, kE1s), 1e-11) << r.en;
    EXPECT_NEAR(norm(gam(), r.np), 1.0, 1e-10);
    EXPECT_EQ(Mod_RadMesh.ep(100), 0.0);
    EXPECT_EQ(origin_series.ser_eq(2), 0.0);
}

TEST_F(Sdi3bi, ConstantShiftOfThePotential) {
    for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.v(i) += 0.1 * kAlpha;
    origin_series.ser_v(2) += 0.1 * kAlpha;
    const Result r = solve(0, 1, -50.0);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(r.en, -49.9667420168693), 1e-11) << r.en;
}

TEST_F(Sdi3bi, ManufacturedSourcesMethodsOneToFour) {
    for (int meth = 1; meth <= 4; ++meth) {
        SCOPED_TRACE(meth);
        point_coulomb(kZ);
        manufactured();
        const Result r = solve(meth, 1, -50.0, p0_1s(), q0_1s());
        ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
        EXPECT_LT(rel(r.en, kE1s), 3e-10) << r.en;  // measured 2.4e-10 .. 2.5e-10
        EXPECT_NEAR(scaled_norm(r, meth >= 3), 1.0, 1e-9);
    }
}

// An imposed matching point is used for every integration, also after the node control moved
// it out to the maximum of P.
TEST_F(Sdi3bi, ImposedMatchingPoint) {
    for (int mtp : {41, 131}) {
        SCOPED_TRACE(mtp);
        const Result r = solve(1, 1, -50.0, 1.0, 0.0, mtp);
        ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_text();
        EXPECT_EQ(r.mtp, mtp);
        EXPECT_LT(rel(r.en, kE1s), 1e-9) << r.en;
    }
}

// A trial energy that is not bound is refused before any integration.
TEST_F(Sdi3bi, UnboundTrialEnergy) {
    const Result r = solve(1, 1, 0.5);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_TRUE(listed("Energy is practically zero"));
    for (int i = 1; i <= grid_param.npts; ++i) ASSERT_FALSE(std::isnan(Mod_RadMesh.p(i)));
    EXPECT_EQ(r.en, 0.5);
}

// One elimination run without deferred correction leaves the points beyond the end as they
// were on entry; with the correction they are cleared.
TEST_F(Sdi3bi, SingleEliminationRun) {
    solver_state_t& s = solver_state;
    s.twomc = 2.0 / kAlpha;
    s.gam = gam();
    s.vkappa = -1;
    s.p0 = 1.0;
    s.q0 = kAlpha * kZ / (-1.0 - s.gam);
    s.aener = kAlpha * kE1s;
    for (int defcor : {1, 0}) {
        Mod_RadMesh.p.fill(0.0);
        Mod_RadMesh.q.fill(0.0);
        Mod_RadMesh.p(1999) = 5.0;
        origin_series.ser_p.fill(0.0);
        origin_series.ser_q.fill(0.0);
        s.ino_defcor = defcor;
        s.mtp_mode = 0;
        double qm = 0.0;
        int np = 0;
        SDI3NM(Mod_RadMesh.p, Mod_RadMesh.q, origin_series.ser_p, origin_series.ser_q, qm, np);
        EXPECT_LT(np, 1999);
        EXPECT_EQ(Mod_RadMesh.p(1999), defcor ? 5.0 : 0.0);
    }
}

class Sds3bi : public Sdi3bi {
protected:
    // Repeated single steps as the SCF makes them; returns the energies.  matched_at_once: every
    // call kept the start it was given (one particular and one homogeneous integration before
    // the energy step, no amplitude pass).
    bool matched_at_once = true;
    std::vector<double> steps(double en, int calls, double& anorm) {
        solver_state.meth = 1;
        solver_state.isingle = 1;
        double p0 = p0_1s(), q0 = q0_1s();
        int np = 0, mtp = 0;
        std::vector<double> e;
        for (int k = 0; k < calls; ++k) {
            SDS3BI(en, gam(), p0, q0, 1, -1, 0, np, anorm, mtp);
            EXPECT_EQ(Mod_TracErr.nerr, 0);
            matched_at_once = matched_at_once && origin_series.ser_p(1) == p0;
            e.push_back(en);
            p0 = anorm * origin_series.ser_p(1);
            q0 = anorm * origin_series.ser_q(1);
        }
        return e;
    }
};

TEST_F(Sds3bi, SettlesAtTheSolution) {
    manufactured();
    double anorm = 0.0;
    const std::vector<double> e = steps(kE1s, 10, anorm);
    EXPECT_TRUE(matched_at_once);
    EXPECT_LT(rel(e[9], e[8]), 1e-13);
    EXPECT_NEAR(anorm, 1.0, 1e-10);
    EXPECT_LT(rel(e[9], kE1s), 1e-9);
    EXPECT_EQ(Mod_TracErr.nsub, 0);  // no name pushed
    EXPECT_FALSE(listed("SDS3BI"));
}

// From 1e-3 below, one homogeneous admixture makes the solution continuous, and the Newton
// steps on the norm settle at the eigenvalue of the equation with its sources (a solution left
// with a Q jump would settle at unit norm away from it).
TEST_F(Sds3bi, StartBelowSettlesAtTheEigenvalue) {
    manufactured();
    double anorm = 0.0;
    const std::vector<double> e = steps(kE1s * (1.0 + 1e-3), 10, anorm);
    EXPECT_LT(rel(e[9], e[8]), 1e-13);
    EXPECT_NEAR(anorm, 1.0, 1e-10);
    EXPECT_LT(rel(e[9], kE1s), 1e-9) << e[9];
    EXPECT_FALSE(listed("SDS3BI"));
}

// 1 % above, the continuous solution would change the sign of the origin amplitude: the call
// falls back to the full solver, which finds the eigenvalue at once; no counted error.
TEST_F(Sds3bi, FarStartFallsBackToTheFullSolver) {
    manufactured();
    double anorm = 0.0;
    const std::vector<double> e = steps(0.99 * kE1s, 1, anorm);
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_LT(rel(e[0], kE1s), 1e-9) << e[0];
    EXPECT_GT(origin_series.ser_p(1), 0.0);
    EXPECT_FALSE(listed("SDS3BI: no amplitude match"));
}

// A zero start and no sources: qm = 0 and a zero divisor run the passes out, O = 0 makes no
// energy step; neither is a counted error.
TEST_F(Sds3bi, ZeroSolutionGuards) {
    solver_state.meth = 1;
    double en = kE1s, p0 = 0.0, q0 = 0.0, anorm = 0.0;
    int np = 0, mtp = 0;
    SDS3BI(en, gam(), p0, q0, 1, -1, 0, np, anorm, mtp);
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_EQ(en, kE1s);
    EXPECT_TRUE(listed(" SDS3BI: no amplitude match after 40 passes, |J/qm| ="));
    EXPECT_TRUE(listed(" SDS3BI: O = 0, no energy step"));
}

}  // namespace
}  // namespace krv
