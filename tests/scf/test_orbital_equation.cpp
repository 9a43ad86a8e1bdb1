// The equation of one orbital for a solver, the off-diagonal multipliers formed from the
// potentials, and the damping rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"
#include "tests/scf/scf_terms_fixture.h"

namespace krv::test {
namespace {

// COFCON compares the sign of the new change dw with that of the previous one, moves the weight w
// by 0.1 and clips it to 0.05..0.95: 0.12 - 0.1 = 0.02 becomes 0.05. If either change is 0 the
// weight stays.
TEST(Damping, WeightFollowsTheSignsOfTwoChanges) {
    struct Case {
        double w, dw, dwprev, w_after;
    };
    const Case cases[] = {
        {0.5, -1e-3, 1.0, 0.4},    // opposite signs: down by 0.1
        {0.12, 2e-3, -1e-3, 0.05}, // not below 0.05
        {0.5, 1e-3, 2e-3, 0.6},    // same sign: up by 0.1
        {0.9, -1e-3, -4e-3, 0.95}, // not above 0.95
        {0.5, 0.0, 1e-3, 0.5},     // no change: weight kept
        {0.5, 3e-3, 0.0, 0.5},     // fixed weights (previous change set to 0)
    };
    for (const Case& c : cases) {
        // The call overwrites all three: a becomes 1 - w, and prev takes dw for the next
        // comparison. The start value -1 for a cannot pass for a result.
        double w = c.w, prev = c.dwprev, a = -1.0;
        COFCON(a, w, c.dw, prev);
        EXPECT_NEAR(w, c.w_after, 1e-15) << c.w << " " << c.dw << " " << c.dwprev;
        EXPECT_NEAR(a, 1.0 - c.w_after, 1e-15);
        EXPECT_EQ(prev, c.dw);
    }
}

// The potentials are simple multiples of r and of orbitals 1 and 2, so that each integral over
// them reduces to an overlap or a norm that the tests can form on their own.
class OrbitalEquation : public ScfTermsTest {
protected:
    // vs(., x) = c_x r (a constant potential c_x), the exchange terms mu_x r (P_1 + P_2) and
    // mu_x r (Q_1 + Q_2), no common potential.
    void potentials(const std::vector<double>& c, const std::vector<double>& mu) {
        Mod_ScfPot_t& s = Mod_ScfPot;
        const wfpq_rec& o1 = Mod_OrbStore.wfpq(1);
        const wfpq_rec& o2 = Mod_OrbStore.wfpq(2);
        for (int x = 1; x <= kNorb; ++x) {
            const double cx = c[static_cast<std::size_t>(x - 1)];
            const double mx = mu[static_cast<std::size_t>(x - 1)];
            for (int n = 1; n <= grid_param.npts; ++n) {
                const double r = Mod_RadMesh.r(n);
                s.vs(n, x) = cx * r;
                s.xps(n, x) = mx * r * (o1.p(n) + o2.p(n));
                s.xqs(n, x) = mx * r * (o1.q(n) + o2.q(n));
            }
            // Term t of an orbital's series stands one power of r above term t - 1, so the factor
            // r shifts the coefficients up by one place. A constant potential times r therefore
            // has the single coefficient t = 2, and the exchange series begins there too.
            for (int t = 1; t <= nser; ++t) {
                s.avs(t, x) = t == 2 ? cx : 0.0;
                s.axps(t, x) = t > 1 ? mx * (o1.ap(t - 1) + o2.ap(t - 1)) : 0.0;
                s.axqs(t, x) = t > 1 ? mx * (o1.aq(t - 1) + o2.aq(t - 1)) : 0.0;
            }
        }
        Mod_RadMesh.v.fill(0.0);
        origin_series.ser_v.fill(0.0);
    }
};

TEST_F(OrbitalEquation, MultipliersFromThePotentials) {
    const std::vector<double> c = {-0.7, 0.3, 0, 0, 0, 0}, mu = {0.2, -0.45, 0, 0, 0, 0};
    const double q1 = Mod_OrbStore.wfpq(1).occup, q2 = Mod_OrbStore.wfpq(2).occup;
    const double s12 = DSORDF(1, 2, 0, 1, 0.0), n1 = DSORDF(1, 1, 0, 1, 0.0),
                 n2 = DSORDF(2, 2, 0, 1, 0.0), t12 = AMORDF(1, 2);
    // D_x = c_x S, X_a = mu_a (S + N_b), O = <1|h|2>.
    const double d1 = c[0] * s12, d2 = c[1] * s12;
    // X_a is the exchange term of orbital a integrated with the other orbital b. The sum of
    // orbitals 1 and 2 in that term gives the overlap S plus the norm of b, and the computed norms
    // are used rather than 1.
    const double x1 = mu[0] * (s12 + n2), x2 = mu[1] * (s12 + n1);
    constexpr double kKeep = 123.0;  // an entry the call must leave alone
    struct Case {
        const char* name;
        int c12, c21;
        std::function<void()> setup;
        double want;
    };
    // Code -1 takes the difference of the two orbital equations, where the one-electron integral
    // cancels; code 1 takes their sum, where it counts twice; code 2 uses one equation and divides
    // by the other orbital's occupation. A zero denominator, such as 2 - 2 for equal occupations,
    // must store 0. Code 5 on one side is enough to leave the entry alone, although the other side
    // has code 1.
    const std::vector<Case> cases = {
        {"occupations differ", -1, -1, [] {}, (d1 - d2 + x2 - x1) / (q2 - q1)},
        {"occupations close", 1, 1, [] {}, (d1 + d2 + 2.0 * t12 - x1 - x2) / (q1 + q2)},
        {"second orbital frozen", 2, 0, [] {}, (d1 - x1 + t12) / q2},
        {"coded from the higher orbital only", 0, 2, [] {}, (d2 - x2 + t12) / q1},
        {"second orbital empty", 2, 0, [] { Mod_OrbStore.wfpq(2).occup = 0.0; }, 0.0},
        {"equal occupations coded -1", -1, 0, [] { Mod_OrbStore.wfpq(2).occup = 2.0; }, 0.0},
        {"both empty, code 1", 1, 0, [] { Mod_OrbStore.wfpq(1).occup = Mod_OrbStore.wfpq(2).occup = 0.0; }, 0.0},
        {"preset code 3", 3, 0, [] {}, kKeep},
        {"spline pair", 1, 5, [] {}, kKeep},
        {"no code", 0, 0, [] {}, kKeep},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The set-ups change occupations, so both are restored before each case and k.setup() runs
        // last before the call. The expected values were formed from q1 and q2 beforehand and do
        // not follow these changes.
        Mod_OrbStore.wfpq(1).occup = q1;
        Mod_OrbStore.wfpq(2).occup = q2;
        Mod_ScfState.lagcode.fill(0);
        Mod_ScfState.lagcode(1, 2) = k.c12;
        Mod_ScfState.lagcode(2, 1) = k.c21;
        Mod_ScfState.epslag.fill(kKeep);
        potentials(c, mu);
        k.setup();
        ODLRDF();
        // For an expected 0 the tolerance is 0 as well, so the stored multiplier must be exactly
        // 0.
        EXPECT_NEAR(Mod_ScfState.epslag(lagrange_pair_index(1, 2)), k.want, 1e-9 * std::abs(k.want));
        EXPECT_EQ(Mod_ScfState.epslag(lagrange_pair_index(1, 3)), kKeep);
    }
    EXPECT_EQ(Mod_TracErr.nsub, 0);
}

TEST_F(OrbitalEquation, EquationOfOneOrbital) {
    const double alpha = solver_state.alpha;
    const double eps = 0.37;
    struct Case {
        const char* name;
        int t, meth, c12, c21;
        bool exchange, multiplier;
    };
    // A code on either side of the pair brings in the multiplier, as 0 and 2 show, and dropping
    // the exchange terms does not drop it.
    const std::vector<Case> cases = {
        {"full equation", 1, 1, -1, -1, true, true},
        {"no exchange: direct potential and multiplier", 0, 0, -1, -1, false, true},
        {"pair coded one way", 2, 1, 0, 2, true, true},
        {"spline solver adds no multiplier", 1, 5, 5, 5, true, false},
        {"no pair", 1, 1, 0, 0, true, false},
    };
    // One call serves all cases although POIKRV rewrites v: the expected v is built from vs and
    // vnuc alone, so nothing of the previous case may remain in it.
    potentials({-0.7, 0.3, 0, 0, 0, 0}, {0.2, -0.45, 0, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mod_ScfState.lagcode.fill(0);
        Mod_ScfState.lagcode(1, 2) = c.c12;
        Mod_ScfState.lagcode(2, 1) = c.c21;
        Mod_ScfState.epslag.fill(0.0);
        // The multiplier is nonzero in every case, so where none is expected it is the codes and
        // the method that must keep it out.
        Mod_ScfState.epslag(lagrange_pair_index(1, 2)) = eps;
        solver_state.meth = c.meth;
        POIKRV(1, c.t);
        const Mod_ScfPot_t& s = Mod_ScfPot;
        const wfpq_rec& o2 = Mod_OrbStore.wfpq(2);
        // The multiplier enters orbital 1's equation as a multiple of orbital 2, weighted with
        // orbital 2's occupation and the same factor alpha as the potentials.
        const double h = c.multiplier ? alpha * o2.occup * eps : 0.0;
        for (int n : {1, 40, 400, grid_param.maxuse}) {
            const double r = Mod_RadMesh.r(n);
            EXPECT_NEAR(Mod_RadMesh.v(n), alpha * (s.vs(n, 1) / r + Mod_RadMesh.vnuc(n)),
                        1e-14 * std::abs(Mod_RadMesh.v(n)));
            const double ep = (c.exchange ? alpha * s.xps(n, 1) / r : 0.0) + h * o2.p(n);
            const double eq = (c.exchange ? alpha * s.xqs(n, 1) / r : 0.0) + h * o2.q(n);
            EXPECT_NEAR(Mod_RadMesh.ep(n), ep, 1e-14 * std::abs(ep) + 1e-300) << n;
            EXPECT_NEAR(Mod_RadMesh.eq(n), eq, 1e-14 * std::abs(eq) + 1e-300) << n;
        }
        for (int t = 1; t <= nser; ++t) {
            const double sp = (c.exchange ? alpha * s.axps(t, 1) : 0.0) + h * o2.ap(t);
            EXPECT_NEAR(origin_series.ser_ep(t), sp, 1e-14 * std::abs(sp)) << t;
            EXPECT_NEAR(origin_series.ser_v(t), alpha * (s.avs(t, 1) + nucleus_param.ser_vnuc(t)),
                        1e-14);
        }
    }
}

}  // namespace
}  // namespace krv::test
