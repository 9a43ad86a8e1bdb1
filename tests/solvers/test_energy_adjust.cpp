// The energy bracket, node control and correction step, and the kernels' choice of matching and
// end points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/solvers/solver_fixture.h"

namespace krv {
namespace {

using test::kAlpha;

class EnergyAdjust : public test::SolverTest {
protected:
    // H point nucleus, bracket opened for state (n, kappa) at the energy en.
    void open_bracket(int n, int kappa, double en = -0.5) {
        point_coulomb(1.0);
        for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.q(i) = Mod_RadMesh.v(i) / kAlpha;
        SATPOT(Mod_RadMesh.q, 1.0, en, n, kappa, solver_state.imin_pot);
        ASSERT_EQ(Mod_TracErr.nerr, 0);
    }
    // P = r e^-r times a polynomial with the given number of sign changes on the grid.
    static void nodes_in_p(int nodes) {
        for (int i = 1; i <= grid_param.npts; ++i) {
            const double r = Mod_RadMesh.r(i);
            double f = r * std::exp(-r);
            for (int k = 1; k <= nodes; ++k) f *= (k - r);
            Mod_RadMesh.p(i) = f;
        }
    }
};

TEST_F(EnergyAdjust, ScfMethodsUseTheHydrogenLikeFloor) {
    point_coulomb(10.0);
    solver_state.meth = 1;
    solver_state.zsolv = 10.0;
    double en = -3.0;
    for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.q(i) = Mod_RadMesh.v(i) / kAlpha;
    SATPOT(Mod_RadMesh.q, 1.0, en, 2, -1, solver_state.imin_pot);
    EXPECT_EQ(energy_bracket.vmin, -100.0);
    EXPECT_EQ(energy_bracket.emin, -100.0 + solver_state.tol_e);
    EXPECT_EQ(en, -3.0);
    EXPECT_EQ(solver_state.nodes_req, 2);
}

TEST_F(EnergyAdjust, CorrectionStep) {
    struct Case {
        const char* what;
        double en, de;  // proposed
        double want_en;
        int want_mode;
    };
    const Case cases[] = {
        {"50 % halved twice", -1.0, 0.5, -0.875, 0},
        {"50 % down halved twice", -1.0, -0.5, -1.125, 0},
        {"5 % freezes the matching point", -1.0, 0.05, -0.95, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_bracket(1, -1);
        double en = c.en, de = c.de;
        SATENE(en, de);
        EXPECT_DOUBLE_EQ(en, c.want_en);
        EXPECT_EQ(solver_state.mode_req, c.want_mode);
        EXPECT_EQ(solver_state.nstep_e, 1);
    }
}

// The secant replaces a correction only once a positive and a negative one have been seen.
TEST_F(EnergyAdjust, SecantAfterBothSigns) {
    open_bracket(1, -1);
    double en = -1.0, de = 0.01;
    SATENE(en, de);
    EXPECT_DOUBLE_EQ(en, -0.99);
    de = 0.005;
    SATENE(en, de);  // a second positive one: still no secant
    EXPECT_DOUBLE_EQ(en, -0.985);
    de = -0.02;
    SATENE(en, de);
    // Root of the line through (-0.99, 0.005) and (-0.985, -0.02).
    EXPECT_NEAR(en, -0.99 + 0.005 * 0.005 / 0.025, 1e-15);
}

TEST_F(EnergyAdjust, WrongNodeCounts) {
    open_bracket(2, -1);  // two nodes required (count 2)
    ASSERT_EQ(solver_state.nodes_req, 2);
    int np = 0, flag = 1;
    solver_state.mtp = 1001;
    double en = -0.5;
    nodes_in_p(0);  // too few: no upper bound yet, scaled by 0.8
    SATNOD(Mod_RadMesh.p, np, solver_state.mtp, en, flag);
    EXPECT_EQ(solver_state.nodes, 1);
    EXPECT_DOUBLE_EQ(en, -0.4);
    EXPECT_EQ(energy_bracket.einf, -0.5);
    nodes_in_p(2);  // too many, both bounds known: bisection
    SATNOD(Mod_RadMesh.p, np, solver_state.mtp, en, flag);
    EXPECT_EQ(solver_state.nodes, 3);
    EXPECT_DOUBLE_EQ(en, -0.45);
    EXPECT_EQ(solver_state.nesnod, 2);

    open_bracket(1, -1);  // too many without a lower bound: scaled by 1.2
    en = -0.5;
    nodes_in_p(1);
    SATNOD(Mod_RadMesh.p, np, solver_state.mtp, en, flag);
    EXPECT_DOUBLE_EQ(en, -0.6);
    nodes_in_p(1);
    SATNOD(Mod_RadMesh.p, np, solver_state.mtp, en, flag);  // still no lower bound
    EXPECT_DOUBLE_EQ(en, -0.72);
    EXPECT_EQ(Mod_TracErr.nerr, 0);
}

TEST_F(EnergyAdjust, NodeLoopGivesUp) {
    open_bracket(1, -1);
    solver_state.max_eadj = 2;
    int np = 0, flag = 1;
    solver_state.mtp = 1001;
    double en = -0.5;
    nodes_in_p(1);
    for (int k = 0; k < 3; ++k) SATNOD(Mod_RadMesh.p, np, solver_state.mtp, en, flag);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_TRUE(listed("Too many steps to find the right number of nodes"));
}

// The reports of the correction step at the bracket: non-fatal ones leave the energy where it
// was; a correction that vanishes against the lower bound ends the run.
TEST_F(EnergyAdjust, CorrectionStepAtTheBracket) {
    struct Case {
        const char* what;
        double einf, esup, en, de;
        int nerr;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"just below the upper bound", -5.0, -1.0, -1.0 - 1e-13, 0.5, 1,
         {" Energy greater than the maximum value"}},
        {"at the upper bound", -5.0, -1.0, -1.0, 0.5, 2,
         {"Variation of energy is going to zero (checking max)",
          " Energy greater than the maximum value"}},
        {"just above the lower bound", -1.0, 1e-42, -1.0 + 1e-13, -0.5, 1,
         {"Energy lower than the minimum value"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_listing();
        open_bracket(1, -1);
        energy_bracket.einf = c.einf;
        energy_bracket.esup = c.esup;
        double en = c.en, de = c.de;
        SATENE(en, de);
        EXPECT_EQ(Mod_TracErr.nerr, c.nerr);
        EXPECT_EQ(en, c.en);
        for (const std::string& r : c.reports) EXPECT_TRUE(listed(r)) << r;
    }
    fresh_listing();
    open_bracket(1, -1);
    energy_bracket.einf = -1.0;
    double en = -1.0, de = -0.5;
    KRV_EXPECT_FATAL(SATENE(en, de));
    EXPECT_TRUE(listed("Variation of energy is going to zero (checking min)"));
}

// The node control gives up on an energy it cannot move.
TEST_F(EnergyAdjust, NodeControlReports) {
    struct Case {
        const char* what;
        int n, nodes;       // state solved, nodes in P
        double en;          // energy of the call (0: emin of the bracket)
        double einf;        // lower bound set before the call (0: as SATPOT left it)
        const char* report;
    };
    const Case cases[] = {
        {"too few nodes near zero", 2, 0, -1e-12, 0.0, "Energy is practically zero"},
        {"too many nodes at the floor", 1, 1, 0.0, 0.0, "Energy is too low"},
        {"bracket closed", 1, 1, -0.5, -0.5 - 1e-13, "Maximum and minimum values for energy are the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_listing();
        open_bracket(c.n, -1);
        if (c.einf != 0.0) energy_bracket.einf = c.einf;
        double en = c.en != 0.0 ? c.en : energy_bracket.emin;
        nodes_in_p(c.nodes);
        int np = 0, flag = 1;
        solver_state.mtp = 1001;
        SATNOD(Mod_RadMesh.p, np, solver_state.mtp, en, flag);
        EXPECT_EQ(Mod_TracErr.nerr, 1);
        EXPECT_TRUE(listed(c.report));
    }
}

// The matching point without a classically allowed point is imin_pot, clipped and made odd.
TEST_F(EnergyAdjust, MatchingPointClipping) {
    point_coulomb(1.0);
    solver_state_t& s = solver_state;
    s.twomc = 2.0 / kAlpha;
    s.gam = test::dirac_gamma(1.0, -1);
    s.vkappa = -1;
    s.p0 = 1.0;
    s.q0 = kAlpha / (-1.0 - s.gam);
    s.aener = kAlpha * -1000.0;  // below the potential everywhere
    struct Case {
        int imin, maxuse, want_sdi1nm, want_sdi3nm;
    };
    for (const Case c : {Case{10, 2001, 31, 31}, Case{40, 2001, 41, 41}, Case{2000, 2001, 1981, 1981},
                         Case{2000, 1001, 1981, 981}}) {
        SCOPED_TRACE(c.imin);
        s.imin_pot = c.imin;
        grid_param.maxuse = c.maxuse;
        Mod_RadMesh.p.fill(0.0);
        Mod_RadMesh.q.fill(0.0);
        double pm = 0, qm = 0;
        int np = 0;
        s.mtp_mode = 0;
        SDI1NM(Mod_RadMesh.p, Mod_RadMesh.q, Mod_RadMesh.v, origin_series.ser_p,
               origin_series.ser_q, origin_series.ser_v, pm, qm, 1.0, np, 1);
        EXPECT_EQ(s.mtp, c.want_sdi1nm);
        Mod_RadMesh.p.fill(0.0);
        Mod_RadMesh.q.fill(0.0);
        s.mtp_mode = 0;
        SDI3NM(Mod_RadMesh.p, Mod_RadMesh.q, origin_series.ser_p, origin_series.ser_q, qm, np);
        EXPECT_EQ(s.mtp, c.want_sdi3nm);
        EXPECT_EQ(np % 2, 1);
    }
}

// SDI1NM: the inward amplitude is negative for an even required count; mode 11 keeps mtp and
// np and leaves the points beyond np as they were.
TEST_F(EnergyAdjust, InwardStart) {
    point_coulomb(1.0);
    solver_state_t& s = solver_state;
    s.twomc = 2.0 / kAlpha;
    s.gam = test::dirac_gamma(1.0, -1);
    s.vkappa = -1;
    s.p0 = 1.0;
    s.q0 = kAlpha / (-1.0 - s.gam);
    s.aener = kAlpha * -0.125;
    for (int nreq : {1, 2}) {
        Mod_RadMesh.p.fill(0.0);
        Mod_RadMesh.q.fill(0.0);
        double pm = 0, qm = 0;
        int np = 0;
        s.mtp_mode = 0;
        SDI1NM(Mod_RadMesh.p, Mod_RadMesh.q, Mod_RadMesh.v, origin_series.ser_p,
               origin_series.ser_q, origin_series.ser_v, pm, qm, 1e-3, np, nreq);
        EXPECT_EQ(Mod_RadMesh.p(np), nreq == 1 ? 1e-3 : -1e-3);
        EXPECT_LT(np, grid_param.npts);
    }
    Mod_RadMesh.p.fill(0.0);
    Mod_RadMesh.q.fill(0.0);
    Mod_RadMesh.p(902) = 7.0;
    s.mtp = 501;
    s.mtp_mode = 11;
    int np = 901;
    double pm = 0.5, qm = 0.25;
    SDI1NM(Mod_RadMesh.p, Mod_RadMesh.q, Mod_RadMesh.v, origin_series.ser_p, origin_series.ser_q,
           origin_series.ser_v, pm, qm, 1e-3, np, 1);
    EXPECT_EQ(s.mtp, 501);
    EXPECT_EQ(np, 901);
    EXPECT_EQ(Mod_RadMesh.p(902), 7.0);
    EXPECT_EQ(Mod_RadMesh.p(901), 1e-3);
}

}  // namespace
}  // namespace krv
