// SDISPL: the B-spline orbital solver against orbitals manufactured with the grid solver, its
// orthogonality constraints, the origin series, the box edge and the diagnostic files.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/solvers/bspline_solver.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "tests/bspline/spline_fixture.h"

namespace krv::test {
namespace {

class Sdispl : public SplineTest {
protected:
    void SetUp() override {
        SplineTest::SetUp();
        MKGRID(kN, kK, kBox, knots());
        INISPL(knots(), kN, kK);
        orbitals(2);
        Mod_ScfState.nodl = 1;
        Mod_ScfState.lagcode.allocate(2, 2);
        Mod_ScfState.lagcode.fill(-2);
        Mod_ScfState.epslag.allocate(1);
        Mod_ScfState.epslag(1) = 7.0;  // untouched without constraints
        spl_options.iproj_op = 1;       // positive-energy states only
        spl_options.iasolv.fill(1);
        solver_state.isingle = 0;
        solver_state.zsolv = 1.0;
        solver_state.tol_e = 1e-12;
        solver_state.max_eadj = 40;
        grid_param.maxuse = grid_param.npts;
        nucleus_param.redm_el = 1.0;
        clear_sources();
    }
    static double gam() { return dirac_gamma(1.0); }
    static void clear_sources() {
        Mod_RadMesh.ep.fill(0.0);
        Mod_RadMesh.eq.fill(0.0);
        origin_series.ser_ep.fill(0.0);
        origin_series.ser_eq.fill(0.0);
    }
    static double solve(int iorb, int nq, int kappa, double& anorm, int np = kBox) {
        double en = 0.0;
        SDISPL(en, kappa < 0 ? gam() : std::sqrt(1.0 - solver_state.alpha * solver_state.alpha),
               1.0, kappa < 0 ? -1.0 : 1.0, nq, kappa, iorb, anorm, np, kK, kN, 2);
        return en;
    }

    // The orbital (n, -1) of v + alpha d, d = 0.3 e^(-r), by the grid solver, and the sources
    // -alpha d (Q', P') that make it solve the equation in v at its energy.  P', Q' are returned
    // with their series; v is back at -alpha/r.
    struct Manufactured {
        std::vector<double> p, q;
        FArray<double, 1> sp = FArray<double, 1>(nser), sq = FArray<double, 1>(nser);
        double en = 0.0;
        int np = 0;
    };
    static Manufactured manufacture(int n) {
        const double a = solver_state.alpha;
        const int npts = grid_param.npts;
        std::vector<double> d(static_cast<std::size_t>(npts + 1));
        for (int i = 1; i <= npts; ++i) {
            d[static_cast<std::size_t>(i)] = 0.3 * std::exp(-Mod_RadMesh.r(i));
            Mod_RadMesh.v(i) += a * d[static_cast<std::size_t>(i)];
        }
        // 0.3 e^(-r) = sum_j e(j) r^j; r v gains alpha r d.
        double e[nser + 1];
        double f = 0.3;
        for (int j = 0; j <= nser; ++j) {
            e[j] = f;
            f *= -1.0 / (j + 1);
        }
        for (int m = 2; m <= nser; ++m) origin_series.ser_v(m) = a * e[m - 2];
        Manufactured mf;
        mf.en = -0.5 / (n * n);
        SDI1BH(n, -1, 0, mf.en, gam(), mf.np);
        EXPECT_EQ(Mod_TracErr.nerr, 0);
        mf.p.assign(static_cast<std::size_t>(npts + 1), 0.0);
        mf.q.assign(static_cast<std::size_t>(npts + 1), 0.0);
        for (int i = 1; i <= npts; ++i) {
            mf.p[static_cast<std::size_t>(i)] = Mod_RadMesh.p(i);
            mf.q[static_cast<std::size_t>(i)] = Mod_RadMesh.q(i);
            Mod_RadMesh.ep(i) = -a * d[static_cast<std::size_t>(i)] * Mod_RadMesh.p(i);
            Mod_RadMesh.eq(i) = -a * d[static_cast<std::size_t>(i)] * Mod_RadMesh.q(i);
        }
        for (int m = 1; m <= nser; ++m) {
            mf.sp(m) = origin_series.ser_p(m);
            mf.sq(m) = origin_series.ser_q(m);
        }
        // Source series relative to r^(gam-1): r * d * P' / r^gam.
        origin_series.ser_ep.fill(0.0);
        origin_series.ser_eq.fill(0.0);
        for (int m = 2; m <= nser; ++m)
            for (int j = 0; j <= m - 2; ++j) {
                origin_series.ser_ep(m) -= a * e[j] * mf.sp(m - 1 - j);
                origin_series.ser_eq(m) -= a * e[j] * mf.sq(m - 1 - j);
            }
        coulomb(1.0);
        return mf;
    }
    bool listed(const std::string& text) {
        for (const std::string& l : listing_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Grid index of the first interior knot t(k+6), above the nuclear knots at r(1).
    static int first_knot_point() {
        int i = 1;
        while (Mod_RadMesh.r(i) < knots()[kK + 5] * (1.0 - 1e-12)) ++i;
        return i;
    }
    // The origin series of the solution equals its spline from the first interior knot outwards
    // (tolerance relative to the larger component).
    static void expect_series_continues(double g, double tol) {
        const int j = first_knot_point();
        ASSERT_GT(j, 20);
        const Mod_defspline_t& S = Mod_defspline;
        for (int i = j; i <= j + 20; i += 5) {
            const double x = Mod_RadMesh.r(i);
            double sp = 0.0, sq = 0.0;
            for (int m = nser; m >= 1; --m) {
                sp = sp * x + origin_series.ser_p(m);
                sq = sq * x + origin_series.ser_q(m);
            }
            const double p = BVALUE(knots(), S.cpsol.data(), kN, kK, x, 0);
            const double q = BVALUE(knots(), S.cqsol.data(), kN, kK, x, 0);
            const double big = std::max(std::fabs(p), std::fabs(q));
            EXPECT_NEAR(sp * std::pow(x, g), p, tol * big) << i;
            EXPECT_NEAR(sq * std::pow(x, g), q, tol * big) << i;
        }
    }
    // Norm of the work solution: grid part and part below r(1).
    static void norm_parts(int np, double& grid, double& origin) {
        SDIIN4A(grid, origin, Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q,
                Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, gam(), gam(),
                np, np, 0, nucleus_param.nuc);
    }
};

// isingle = 2 returns the lowest positive-energy state itself, normalised, with no multipliers.
TEST_F(Sdispl, SingleStateIsTheLowestSpectrumState) {
    solver_state.isingle = 2;
    for (int kappa : {-1, 1}) {
        SCOPED_TRACE(kappa);
        double anorm = 0.0;
        const double en = solve(1, kappa < 0 ? 1 : 2, kappa, anorm);
        const Mod_defspline_t& S = Mod_defspline;
        EXPECT_EQ(en, S.spl_eig(kN + 1));
        EXPECT_NEAR(en / dirac_energy(kappa < 0 ? 1 : 2, kappa, 1.0), 1.0, 1e-10);
        for (int i = 1; i <= kN; ++i) {
            EXPECT_EQ(S.cpsol(i), S.spl_vec(i, kN + 1));
            EXPECT_EQ(S.cqsol(i), S.spl_vec(kN + i, kN + 1));
        }
        double grid = 0.0, origin = 0.0;
        norm_parts(kBox, grid, origin);
        EXPECT_NEAR(grid + origin, 1.0, 1e-7);
        EXPECT_DOUBLE_EQ(anorm, 1.0 / std::sqrt(grid + origin));
        EXPECT_FALSE(listed(" **** Contribution"));
        EXPECT_EQ(Mod_ScfState.epslag(1), 7.0);
        EXPECT_EQ(S.epslag_spl(1, 2), 0.0);
        // Below the first interior knot the grid points take the origin series, which continues
        // the spline solution beyond it (a series without the odd powers of a point nucleus is
        // off by 1 % near r(1)).
        const double g = kappa < 0 ? gam() : std::sqrt(1.0 - solver_state.alpha * solver_state.alpha);
        expect_series_continues(g, 1e-6);
    }
}

// The origin series of the 1s of a point nucleus is the closed-form one: P, Q = A r^gam e^(-r)
// (sqrt(1 + gam), -sqrt(1 - gam)).  A first grid point far out, r(1) = 0.3, puts 3.6 % of the
// norm below r(1), which the series holds without a correction.
TEST_F(Sdispl, PointNucleusOriginSeriesIsTheDiracOne) {
    for (double r1 : {0.01, 0.3}) {
        SCOPED_TRACE(r1);
        fresh_listing();
        point_grid(1.0, r1, 0.05);
        coulomb(1.0);
        MKGRID(kN, kK, kBox, knots());
        INISPL(knots(), kN, kK);
        solver_state.isingle = 2;
        double anorm = 0.0;
        solve(1, 1, -1, anorm);
        ASSERT_EQ(Mod_TracErr.nerr, 0);
        EXPECT_FALSE(listed(" **** Contribution"));
        const double sign = Mod_RadMesh.p(1) > 0.0 ? 1.0 : -1.0;
        FArray<double, 1> cp(nser), cq(nser);
        dirac_1s_p(1.0).series(cp);
        dirac_1s_q(1.0).series(cq);
        for (int m = 1; m <= nser; ++m) {
            EXPECT_NEAR(sign * anorm * origin_series.ser_p(m) / cp(m), 1.0, 1e-7) << m;
            EXPECT_NEAR(sign * anorm * origin_series.ser_q(m) / cq(m), 1.0, 1e-7) << m;
        }
        // the grid points below the first interior knot (none for r(1) = 0.3, where ten terms
        // do not converge) hold the closed-form solution
        const Analytic p = dirac_1s_p(1.0), q = dirac_1s_q(1.0);
        for (int i = 1; i < first_knot_point() && r1 < 0.1; ++i) {
            const double x = Mod_RadMesh.r(i);
            EXPECT_NEAR(sign * anorm * Mod_RadMesh.p(i) / p.value(x), 1.0, 1e-8) << i;
            EXPECT_NEAR(sign * anorm * Mod_RadMesh.q(i) / q.value(x), 1.0, 1e-8) << i;
        }
        double grid = 0.0, origin = 0.0;
        norm_parts(kBox, grid, origin);
        EXPECT_NEAR(grid + origin, 1.0, 1e-10);
        // norm below r(1): the regularised incomplete gamma function P(2 gam + 1, 2 r(1))
        const double a = 2.0 * gam() + 1.0, x = 2.0 * Mod_RadMesh.r(1);
        double term = 1.0 / std::tgamma(a + 1.0), inc = 0.0;
        for (int j = 0; j < 60; ++j) {
            inc += term;
            term *= x / (a + j + 1.0);
        }
        inc *= std::pow(x, a) * std::exp(-x);
        EXPECT_NEAR(anorm * anorm * origin / inc, 1.0, 1e-7);
    }
}

// With the negative-energy states in the expansion isingle = 2 still takes the lowest bound
// state, not the deepest negative-energy one.
TEST_F(Sdispl, SingleStateWithNegativeStatesIncluded) {
    solver_state.isingle = 2;
    spl_options.iproj_op = 0;
    double anorm = 0.0;
    const double en = solve(1, 1, -1, anorm);
    EXPECT_EQ(Mod_defspline.ni, 1);
    EXPECT_EQ(en, Mod_defspline.spl_eig(kN + 1));
    EXPECT_NEAR(en / dirac_energy(1, -1, 1.0), 1.0, 1e-10);
    EXPECT_NEAR(anorm, 1.0, 1e-7);
}

// The previous orbital's origin signs only warn: of two calls with opposite signs exactly one
// reports the change (the spectrum state's overall sign is the eigen-solver's).
TEST_F(Sdispl, SlopeSignWarnings) {
    solver_state.isingle = 2;
    for (int kappa : {-1, 1}) {
        SCOPED_TRACE(kappa);
        const std::string warn = kappa < 0 ? " **** Warning: p slope is changing sign in sdispl"
                                           : " **** Warning: q slope is changing sign in sdispl";
        int warned = 0;
        for (double sign : {1.0, -1.0}) {
            fresh_listing();
            double en = 0.0, anorm = 0.0;
            const double g = kappa < 0 ? gam() : std::sqrt(1.0 - solver_state.alpha * solver_state.alpha);
            SDISPL(en, g, sign, sign, kappa < 0 ? 1 : 2, kappa, 1, anorm, kBox, kK, kN, 2);
            warned += listed(warn) ? 1 : 0;
            EXPECT_EQ(Mod_TracErr.nerr, 0);
        }
        EXPECT_EQ(warned, 1);
    }
}

// The last point: at the box edge the last B-coefficient (BVALUE gives 0 there), inside the
// box BVALUE itself.
TEST_F(Sdispl, LastPointAtAndInsideTheBoxEdge) {
    solver_state.isingle = 2;
    double anorm = 0.0;
    // A free particle in the box: the lowest state reaches the edge.
    zero_potential();
    solve(1, 1, -1, anorm, kBox);
    const Mod_defspline_t& S = Mod_defspline;
    ASSERT_NE(S.cpsol(kN), 0.0);
    EXPECT_EQ(Mod_RadMesh.p(kBox), S.cpsol(kN));
    EXPECT_EQ(Mod_RadMesh.q(kBox), S.cqsol(kN));
    solve(1, 1, -1, anorm, kBox - 4);
    const double want = BVALUE(knots(), S.cpsol.data(), kN, kK, Mod_RadMesh.r(kBox - 4), 0);
    EXPECT_EQ(Mod_RadMesh.p(kBox - 4), want);
    EXPECT_NE(Mod_RadMesh.p(kBox - 4), 0.0);
    EXPECT_EQ(Mod_RadMesh.p(kBox - 3), 0.0);
}

// The 1s of v + alpha d solves the equation in v with the sources -alpha d (Q', P') at its own
// energy: SDISPL finds that energy and orbital.
TEST_F(Sdispl, ManufacturedOneS) {
    const Manufactured mf = manufacture(1);
    ASSERT_GT(mf.en, -0.5);
    double anorm = 0.0;
    const double en = solve(1, 1, -1, anorm);
    ASSERT_EQ(Mod_TracErr.nerr, 0) << listing_lines().back();
    EXPECT_NEAR(en / mf.en, 1.0, 1e-8);
    double worst = 0.0;
    for (int i = 1; i <= kBox; ++i) {
        worst = std::max(worst, std::fabs(anorm * Mod_RadMesh.p(i) - mf.p[static_cast<std::size_t>(i)]));
        worst = std::max(worst, std::fabs(anorm * Mod_RadMesh.q(i) - mf.q[static_cast<std::size_t>(i)]));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_EQ(Mod_ScfState.epslag(1), 7.0);
    // E' lies above eps(n+1): the first choice, the root of the first gap, failed the sign test
    // of the large component and the second pass took E'.
    const Mod_defspline_t& S = Mod_defspline;
    EXPECT_GT(en, S.spl_eig(kN + 1));
    EXPECT_EQ(S.iroot(1, 1), 2);
    EXPECT_LT(S.eroot(1, 1), S.spl_eig(kN + 1));
}

// An extended nucleus: the two-term origin series of a uniform sphere of radius 1 bohr fixed by
// the solution at r(1) = 0.3 and r(3) misses part of the norm inside r(1), which is rescaled to
// make the norm 1.
TEST_F(Sdispl, InnerNormCorrection) {
    point_grid(1.0, 0.3, 0.05);
    // v = -alpha (3 - r^2) / 2 inside r = 1, -alpha / r outside; r v = -alpha (3 r - r^3) / 2.
    const double a = solver_state.alpha;
    for (int i = 1; i <= grid_param.npts; ++i) {
        const double x = Mod_RadMesh.r(i);
        Mod_RadMesh.v(i) = x < 1.0 ? -a * (3.0 - x * x) / 2.0 : -a / x;
    }
    origin_series.ser_v.fill(0.0);
    origin_series.ser_v(2) = -1.5 * a;
    origin_series.ser_v(4) = 0.5 * a;
    MKGRID(kN, kK, kBox, knots());
    INISPL(knots(), kN, kK);
    solver_state.isingle = 2;
    double anorm = 0.0, en = 0.0;
    SDISPL(en, 1.0, 1.0, -1.0, 1, -1, 1, anorm, kBox, kK, kN, 2);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_TRUE(listed(" **** Contribution from r(1) to infty <= 1: "));
    EXPECT_TRUE(listed(" **** Contribution from 0 to r(1):          "));
    EXPECT_TRUE(listed(" **** Renormalisation factor: "));
    EXPECT_TRUE(listed(" Norm over the spline is:"));
    EXPECT_FALSE(listed("Norm at root:"));  // no roots were searched in this call
    // P / r and Q / r: even and odd two-term series
    for (int m = 1; m <= nser; ++m) {
        EXPECT_EQ(origin_series.ser_p(m) != 0.0, m == 1 || m == 3) << m;
        EXPECT_EQ(origin_series.ser_q(m) != 0.0, m == 2 || m == 4) << m;
    }
    double grid = 0.0, origin = 0.0;
    SDIIN4A(grid, origin, Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q,
            Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, 1.0, 1.0, kBox,
            kBox, 0, nucleus_param.nuc);
    EXPECT_NEAR(grid + origin, 1.0, 1e-12);
    EXPECT_NEAR(anorm, 1.0, 1e-12);
}

// The 2s with the Dirac 1s of v as code-5 constraint: the solution is orthogonal to it and the
// multiplier is stored for the pair.
TEST_F(Sdispl, ConstrainedTwoSIsOrthogonalToTheOneS) {
    const Manufactured mf = manufacture(2);
    dirac_1s(1, 1.0);
    const double occ1 = 2.0;
    Mod_OrbStore.wfpq(1).occup = occ1;
    Mod_ScfState.lagcode(2, 1) = 5;
    double anorm = 0.0;
    const double en = solve(2, 2, -1, anorm);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    const Mod_defspline_t& S = Mod_defspline;
    EXPECT_EQ(S.ilamda, 1);
    EXPECT_EQ(S.jconstr(1), 1);
    // Overlap as the orbital store forms it: grid part from r(1) and the part below r(1).
    FArray<double, 1> p(grid_param.npts), q(grid_param.npts), sp(nser), sq(nser);
    for (int i = 1; i <= grid_param.npts; ++i) {
        p(i) = anorm * Mod_RadMesh.p(i);
        q(i) = anorm * Mod_RadMesh.q(i);
    }
    for (int m = 1; m <= nser; ++m) {
        sp(m) = anorm * origin_series.ser_p(m);
        sq(m) = anorm * origin_series.ser_q(m);
    }
    const wfpq_rec& w = Mod_OrbStore.wfpq(1);
    double grid = 0.0, origin = 0.0;
    SDIIN4A(grid, origin, p, sp, q, sq, w.p, w.ap, w.q, w.aq, gam(), gam(), kBox, w.np, 0, 1);
    EXPECT_LT(std::fabs(grid + origin), 1e-9);
    double spl = 0.0;
    for (int i = 1; i <= kN; ++i)
        for (int j = 1; j <= kN; ++j)
            spl += (S.cpcon(1, i) * S.cpsol(j) + S.cqcon(1, i) * S.cqsol(j)) * S.smat(i, j);
    EXPECT_LT(std::fabs(spl), 1e-13);
    // epslag(1) = islope alamda / (alpha occ1) for the root taken.
    EXPECT_EQ(Mod_ScfState.epslag(1), S.epslag_spl(2, 1));
    bool matched = false;
    for (int a = 1; a <= 2; ++a)
        for (int g = 1; g <= S.mbound - kN; ++g)
            if (S.eroot(a, g) == en && (S.iroot(a, g) == 1 || S.iroot(a, g) == 2))
                matched = matched || std::fabs(std::fabs(Mod_ScfState.epslag(1)) -
                                               std::fabs(S.alamda(a, 1, g) / (solver_state.alpha * occ1))) <=
                                         1e-14 * std::fabs(Mod_ScfState.epslag(1));
    EXPECT_TRUE(matched);
    EXPECT_NE(Mod_ScfState.epslag(1), 0.0);
    // The origin series, sources and multiplier term included, continues the solution.
    expect_series_continues(gam(), 3e-7);
    (void)mf;
}

TEST_F(Sdispl, ElevenConstraintsAreRefused) {
    orbitals(12);
    for (int j = 1; j <= 12; ++j) dirac_1s(j, 1.0);
    Mod_ScfState.lagcode.allocate(12, 12);
    Mod_ScfState.lagcode.fill(5);
    double en = 0.0, anorm = 0.0;
    EXPECT_EQ(stop_status([&] { SDISPL(en, gam(), 1.0, -1.0, 1, -1, 1, anorm, kBox, kK, kN, 12); }),
              kExitFatal);
    EXPECT_TRUE(listed(" ilamda greater than dimension of array (mxover)"));
}

// Without sources (no exchange terms, He 1s^2) the norm of the expansion vanishes away from the
// eigenvalues: the solution is the box state with the orbital's node count, in the phase of
// the previous orbital, with zero multipliers.
TEST_F(Sdispl, WithoutSourcesTheBoxStateOfTheNodeCount) {
    dirac_1s(2, 1.0);
    Mod_OrbStore.wfpq(2).occup = 2.0;
    Mod_ScfState.lagcode(1, 2) = 5;  // a constraint does not change it
    struct Case {
        int nq, kappa, m;  // m: spectrum index above the negative-energy states
    } const cases[] = {{1, -1, 1}, {2, -1, 2}, {3, -1, 3}, {2, 1, 1}, {3, -2, 2}};
    for (const Case& cs : cases)
        for (double p0 : {1.0, -1.0}) {
            SCOPED_TRACE(cs.nq * 100 + cs.kappa * 10 + static_cast<int>(p0));
            const double g = std::sqrt(cs.kappa * cs.kappa - solver_state.alpha * solver_state.alpha);
            double en = 0.0, anorm = 0.0;
            SDISPL(en, g, p0, p0, cs.nq, cs.kappa, 1, anorm, kBox, kK, kN, 2);
            ASSERT_EQ(Mod_TracErr.nerr, 0);
            EXPECT_EQ(en, Mod_defspline.spl_eig(kN + cs.m));
            EXPECT_NEAR(en / dirac_energy(cs.nq, cs.kappa, 1.0), 1.0, 3e-10);
            EXPECT_NEAR(anorm, 1.0, 1e-7);
            EXPECT_GT(p0 * BVALUE(knots(), Mod_defspline.cpsol.data(), kN, kK, Mod_RadMesh.r(5), 0), 0.0);
            EXPECT_EQ(Mod_ScfState.epslag(1), 0.0);
        }
    EXPECT_FALSE(listed(" not enough solutions"));
}

// An orbital above every bound state of the box has no solution: the two files for plotting
// the norm, the root table on the listing, and the fatal report.
TEST_F(Sdispl, NoRootWritesTheDiagnosticFiles) {
    JobDir job;
    double anorm = 0.0;
    const int status = job.run_here([&] { return stop_status([&] { solve(1, 40, -1, anorm); }); });
    EXPECT_EQ(status, kExitFatal);
    const std::vector<std::string> ma = lines(job.read("sdispl.ma"));
    ASSERT_EQ(ma.size(), 3u + 60u + 60u + 2u + 7u);
    // List-directed records: a blank, then the items.
    EXPECT_EQ(ma[0].find("  ni="), 0u);
    EXPECT_NE(ma[0].find("61"), std::string::npos);
    EXPECT_EQ(ma[1].find("  nc="), 0u);
    EXPECT_EQ(ma[2].find("  nf="), 0u);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(ma[static_cast<std::size_t>(3 + i)].find(" ev["), 0u) << i;
        EXPECT_EQ(ma[static_cast<std::size_t>(63 + i)].find(" over["), 0u) << i;
    }
    EXPECT_EQ(ma[123].find("  cl="), 0u);
    EXPECT_EQ(ma[124], "  alpha=1/cl");
    EXPECT_EQ(ma[125], "  norm[e_]:= Sum[(over[i]/(alpha (ev[i]-e)))^2,{i, ni, nf}]");
    EXPECT_EQ(ma[126], "  emin = -2 /(alpha^2)");
    EXPECT_EQ(ma[127], "  g[x_]:=1");
    for (int i = 128; i <= 131; ++i) EXPECT_EQ(ma[static_cast<std::size_t>(i)].find("  Plot["), 0u);
    for (const std::string& l : ma) EXPECT_EQ(l.find("ovort["), std::string::npos);

    const std::vector<std::string> txt = lines(job.read("sdispl.txt"));
    ASSERT_EQ(txt.size(), 1u + 580u);  // elow = eps(1): 3 + 3*59 + 200 + 20*10
    EXPECT_EQ(txt[0], "  e    Norm(e)     Unity");
    EXPECT_TRUE(listed(" No solution was found. You can plot sdispl.txt with your favorite plotting program"));
    EXPECT_TRUE(listed(" to see what is happening. The file contains e, Norm[e]-or  you can use Mathematica"));
    EXPECT_TRUE(listed(" which can be slow, if there are many off-diagonal lagrange parameters"));
    EXPECT_TRUE(listed(" Minimum Norm over range:"));
    EXPECT_TRUE(listed(" Minimu energy used:"));
    EXPECT_TRUE(listed(" No solution was found,  plot the Norm(E) using sdispl.txt or sdispl.ma"));
}

}  // namespace
}  // namespace krv::test
