// The Dirac spectrum in the B-spline box against the hydrogen-like Dirac energies.
#include <cmath>
#include <random>
#include <vector>

#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/nucpot_par.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "tests/bspline/spline_fixture.h"

namespace krv::test {
namespace {

using Spectrum = SplineTest;

TEST_F(Spectrum, HydrogenLevelsWithoutSpuriousStates) {
    basis();
    const FArray<double, 1>& ev = Mod_defspline.spl_eig;
    struct Level {
        int kappa, m, n;  // spectrum index n + m, principal number n
        double quoted;
    };
    const Level levels[] = {{-1, 1, 1, -0.500006656597}, {-1, 2, 2, -0.125002080189},
                            {1, 1, 2, -0.125002080189}};  // 1s, 2s, and 2p1/2 as the lowest kappa = 1
    for (const Level& lv : levels) {
        SCOPED_TRACE(lv.kappa * 10 + lv.m);
        spectrum(lv.kappa);
        for (int m = 2; m <= 2 * kN; ++m) EXPECT_LE(ev(m - 1), ev(m));
        const double e = ev(kN + lv.m);
        EXPECT_NEAR(e / lv.quoted - 1.0, 0.0, 1e-10);
        EXPECT_NEAR(e / dirac_energy(lv.n, lv.kappa, 1.0) - 1.0, 0.0, 1e-10);
        // The negative-energy states lie below -2c^2.
        const double c = 1.0 / solver_state.alpha;
        EXPECT_LT(ev(kN), -2.0 * c * c);
    }
}

TEST_F(Spectrum, EigenvectorsAreOrthonormalAndComplete) {
    basis();
    spectrum(-1);
    const Mod_defspline_t& S = Mod_defspline;
    const int n2 = 2 * kN;
    // B rebuilt from the overlap (the eigen-solver overwrote bmat): B = diag(S, S).
    auto bdot = [&](auto x, auto y) {
        double s = 0.0;
        for (int i = 1; i <= kN; ++i)
            for (int j = 1; j <= kN; ++j) s += S.smat(i, j) * (x(i) * y(j) + x(kN + i) * y(kN + j));
        return s;
    };
    for (int m = 1; m <= n2; ++m) {
        auto z = [&](int i) { return S.spl_vec(i, m); };
        EXPECT_NEAR(bdot(z, z), 1.0, 1e-10) << m;
    }
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> f(static_cast<std::size_t>(n2 + 1));
    for (int trial = 0; trial < 3; ++trial) {
        for (double& x : f) x = u(gen);
        auto fv = [&](int i) { return f[static_cast<std::size_t>(i)]; };
        double sum = 0.0;
        for (int m = 1; m <= n2; ++m) {
            const double o = bdot([&](int i) { return S.spl_vec(i, m); }, fv);
            sum += o * o;
        }
        EXPECT_NEAR(sum / bdot(fv, fv), 1.0, 1e-10);
    }
}

TEST_F(Spectrum, FreeParticleInTheBox) {
    zero_potential();
    basis();
    spectrum(-1);
    const double c = 1.0 / solver_state.alpha;
    for (int m = 1; m <= kN; ++m) EXPECT_LT(Mod_defspline.spl_eig(m), -2.0 * c * c) << m;
    for (int m = kN + 1; m <= 2 * kN; ++m) EXPECT_GT(Mod_defspline.spl_eig(m), 0.0) << m;
}

// U91+ with the default Fermi nucleus (the grid refitted to it): the lowest state of the box
// against the grid solver's 1s in the same potential; the difference is the basis error of a box
// of 85.9 bohr.
TEST_F(Spectrum, HeavyIonFermiNucleusAgainstTheGridSolver) {
    nucleus_param.nz = 92;
    nucleus_param.znuc = 92.0;
    nucleus_param.iparti = -1;
    NucleusInput in;
    in.data_given = true;
    in.mass = 500.0;  // infinitely heavy
    NUCPOT_PAR_SET(in);
    NUCPOT_BLD(92.0);
    const double a = solver_state.alpha;
    for (int i = 1; i <= grid_param.npts; ++i) Mod_RadMesh.v(i) = a * Mod_RadMesh.vnuc(i);
    for (int k = 1; k <= nser; ++k) origin_series.ser_v(k) = a * nucleus_param.ser_vnuc(k);
    ASSERT_GT(nucleus_param.nuc, 1);
    basis();
    EXPECT_NEAR(Mod_RadMesh.r(kBox), 85.86, 0.01);
    spectrum(-1);
    const double spl = Mod_defspline.spl_eig(kN + 1);

    solver_state.zsolv = 92.0;
    solver_state.tol_e = 1e-12;
    solver_state.max_eadj = 40;
    grid_param.maxuse = grid_param.npts;
    double en = -92.0 * 92.0 / 2.0;
    int np = 0;
    SDI1BH(1, -1, 0, en, 1.0, np);
    ASSERT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_NEAR(spl / en, 1.0, 1e-6) << spl << " " << en;
}

TEST_F(Spectrum, EigenSolverFailureIsFatal) {
    basis();
    Mod_defspline.smat(1, 1) = -1.0;  // B no longer positive definite
    EXPECT_EQ(stop_status([] { spectrum(-1); }), kExitFatal);
    bool found = false;
    for (const std::string& l : listing_lines())
        found = found || l.find(" in lapack matrix eigenvalue routine dsygvd failed") != std::string::npos;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace krv::test
