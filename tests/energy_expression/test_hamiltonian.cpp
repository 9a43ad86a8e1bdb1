// The Hamiltonian matrix in the CSF basis: non-relativistic limits against hydrogenic Slater
// integrals, and the edge cases of building, diagonalising and choosing the level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/hamiltonian.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_MathTRX/egvqrm.h"
#include "tests/energy_expression/matrix_fixture.h"

namespace krv {
namespace {

using test::FileEntry;

// The matrix the eigen-solver was given (upper triangle and the zeros below), and a solver
// that returns chosen eigenpairs.
std::vector<double> g_matrix;
int g_n = 0;
std::vector<double> g_fake_e, g_fake_v;  // eigenvalues, eigenvectors by columns (n x n)
void capture(double* a, double* e, int n, int lda, int& ierr, int iasc) {
    g_n = n;
    g_matrix.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) g_matrix[static_cast<std::size_t>(i + j * n)] = a[i + j * lda];
    EGVQRM(a, e, n, lda, ierr, iasc);
}
void fake(double* a, double* e, int n, int lda, int& ierr, int) {
    for (int j = 0; j < n; ++j) {
        e[j] = g_fake_e[static_cast<std::size_t>(j)];
        for (int i = 0; i < n; ++i) a[i + j * lda] = g_fake_v[static_cast<std::size_t>(i + j * n)];
    }
    ierr = 0;
}
void failing(double*, double*, int, int, int& ierr, int) { ierr = 3; }
double m(int i, int j) { return g_matrix[static_cast<std::size_t>((i - 1) + (j - 1) * g_n)]; }

class Hamiltonian : public test::MatrixTest {
protected:
    void TearDown() override {
        set_hdidia_eigensolver(nullptr);
        MatrixTest::TearDown();
    }
    // Builds and diagonalises the level as the non-relativistic check does.
    int diagonalise(double sb = 1.0, bool lmag = false) {
        Mod_JEigen.hh.fill(0.0);
        int isel = 0;
        HDIDIA(false, 0, 1.0, sb, lmag, false, isel);
        return isel;
    }
    double eig(int i) const { return Mod_JEigen.eig(i); }
    double one(const std::string& tag) {
        fresh();
        matrix_level(test::matrix_level(tag));
        diagonalise();
        return eig(1);
    }
};

TEST_F(Hamiltonian, NonRelativisticSplittingsAreSlaterIntegrals) {
    struct Case {
        std::string what;
        double got, want, tol;
    };
    const double s00 = one("s00"), s20 = one("s20");
    fresh();
    matrix_level(test::matrix_level("p12"));
    diagonalise();
    const double p_lo = eig(1), p_hi = eig(2);
    // Eigenvector weights: 2/3 of the lower on CSF 1, of the upper on CSF 2.
    EXPECT_NEAR(Mod_JEigen.hh(1, 1) * Mod_JEigen.hh(1, 1), 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(Mod_JEigen.hh(2, 2) * Mod_JEigen.hh(2, 2), 2.0 / 3.0, 1e-6);
    double c[2][2];
    for (int t = 0; t < 2; ++t) {
        fresh();
        matrix_level(test::matrix_level(t == 0 ? "c20" : "c24"));
        diagonalise();
        c[t][0] = eig(1);
        c[t][1] = eig(2);
    }
    const double hes = one("hes");
    const Case cases[] = {
        {"s00 - s20 = 2 G0(1s,2s) = 32/729 Z", s00 - s20, 32.0 / 729 * 2, 1e-8 * 2},
        {"p12 = (2/3) G1(1s,2p) = 224/6561 Z", p_hi - p_lo, 224.0 / 6561 * 2, 1e-8 * 2},
        {"c20 = (3/5) F2(2p,2p) = 27/512 Z", c[0][1] - c[0][0], 27.0 / 512 * 6, 3e-8 * 6},
        {"c24 = (6/25) F2(2p,2p) = 27/1280 Z", c[1][1] - c[1][0], 27.0 / 1280 * 6, 3e-8 * 6},
        {"p12 lower", p_lo, -2.0485444292, 1e-7},
        {"p12 upper", p_hi, -1.9802621552, 1e-7},
        {"s00", s00, -2.0363511660, 1e-7},
        {"s20", s20, -2.1241426612, 1e-7},
        {"hes = 2 I(1s) + F0(1s,1s)", hes, -2.75, 1e-7},
    };
    for (const Case& k : cases) EXPECT_NEAR(k.got, k.want, k.tol) << k.what;
}

TEST_F(Hamiltonian, OneRkEntryFillsTheUpperTriangleOnly) {
    test::MatrixLevel l = test::matrix_level("p12");
    l.coul = {{'r', 0.3, 2, 1, 1, {1, 2, 1, 3}}};
    matrix_level(l);
    set_hdidia_eigensolver(&capture);
    diagonalise();
    const double x = RKIRDF(1, 2, 1, 3, 1);
    EXPECT_NEAR(m(1, 2), 0.3 * x / 2, 1e-15);
    EXPECT_EQ(m(2, 1), 0.0);
}

TEST_F(Hamiltonian, ExcludedCsfIsLeftOutOfTheMatrix) {
    // He 1s2, 1s 2s, 2s2 (2J = 0) with the single excitation 1s 2s excluded.
    const test::MatrixLevel l{"x03", 2, {{"1s", 1, -1, {2, 1, 0}}, {"2s", 2, -1, {0, 1, 2}}},
                              {{'r', 0.5, 1, 3, 0, {1, 2, 1, 2}}, {'r', 0.7, 1, 2, 0, {1, 1, 1, 2}}}};
    matrix_level(l, {2});
    set_hdidia_eigensolver(&capture);
    diagonalise();
    EXPECT_EQ(g_n, 2);
    EXPECT_NE(m(1, 2), 0.0);
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(Mod_JEigen.hh(2, e), 0.0) << e;
    EXPECT_EQ(eig(3), 0.0);
    EXPECT_NEAR(std::hypot(Mod_JEigen.hh(1, 1), Mod_JEigen.hh(3, 1)), 1.0, 1e-14);
}

TEST_F(Hamiltonian, BreitScaleEntersEveryMagneticElementOnce) {
    test::MatrixLevel l = test::matrix_level("p12");
    matrix_level(l);
    // A magnetic entry of the expression on top of the magnetic averages.
    Mod_CofAng.cofbreit.allocate(1);
    Mod_CofAng.cofbreit(1) = {0.2, 0.1, 1, 2, 1, 1, 2, 3, 1};
    Mod_CofAng.cofbreit_plain.allocate(2, 1);
    cofang_counts.nbmag_st = 1;
    set_hdidia_eigensolver(&capture);
    std::vector<double> h[3];
    const double sb[3] = {0.0, 0.5, 1.0};
    for (int s = 0; s < 3; ++s) {
        diagonalise(sb[s], true);
        h[s] = g_matrix;
    }
    for (std::size_t e = 0; e < h[0].size(); ++e)
        EXPECT_NEAR(h[2][e] - h[0][e], 2.0 * (h[1][e] - h[0][e]), 1e-15) << e;
    EXPECT_NE(h[2][2], h[0][2]);  // the off-diagonal element has a magnetic part
}

TEST_F(Hamiltonian, ListingLines) {
    matrix_level(test::matrix_level("p12"));
    diagonalise();
    for (const char* text : {" Maximum element in Hamiltonian Matrix:", " Minimum element in Hamiltonian Matrix:",
                             " CPU Time for building Hamiltonian ", " CPU Time for diagonalizing Hamiltonian "})
        EXPECT_TRUE(listing_has(text)) << text;
    EXPECT_FALSE(listing_has(" hdidia lower & higher eigenvalues"));
    // Eigenvalues -2.0 and 1e-11: a spread of 2e11 is reported.
    g_fake_e = {-2.0, 1e-11};
    g_fake_v = {1, 0, 0, 1};
    set_hdidia_eigensolver(&fake);
    diagonalise();
    EXPECT_TRUE(listing_has(" hdidia lower & higher eigenvalues  1.000000000E-11  2.000000000E+00")) << listing_text();
}

TEST_F(Hamiltonian, LevelSelection) {
    // Three CSFs (the 1s2, 1s 2s, 2s2 level) with chosen eigenpairs: eigenvector m is mostly CSF m.
    const test::MatrixLevel l{"x03", 2, {{"1s", 1, -1, {2, 1, 0}}, {"2s", 2, -1, {0, 1, 2}}}, {}};
    struct Case {
        int neigv;
        std::vector<int> labelled;  // LSJ states of the chosen label (hjjls the identity)
        int want;
    };
    const Case cases[] = {
        {2, {}, 2},
        {-3, {}, 3},
        {-1, {}, 1},
        {1, {2, 3}, 2},  // of the two with the largest weight on states 2 and 3, the lower
        {2, {2, 3}, 3},
        {1, {1, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.neigv);
        fresh();
        matrix_level(l);
        Mod_ConfigParam.neigv = c.neigv;
        Mod_ConfigParam.nb_neigvsel = static_cast<int>(c.labelled.size());
        if (!c.labelled.empty()) {
            KRVZOQ_ALOC("hjjls", true, 3, 3);
            Mod_JEigen.hjjls.fill(0.0);
            for (int r = 1; r <= 3; ++r) Mod_JEigen.hjjls(r, r) = 1.0;
            Mod_LevLoop.neigvsel_ind.allocate(static_cast<long>(c.labelled.size()));
            for (std::size_t s = 0; s < c.labelled.size(); ++s)
                Mod_LevLoop.neigvsel_ind(static_cast<long>(s + 1)) = c.labelled[s];
        }
        const double a = 0.96, b = 0.2, d = std::sqrt(1 - a * a - b * b);
        g_fake_e = {-3.0, -2.0, -1.0};
        g_fake_v = {a, b, d, -b, a, 0.0, -d, 0.0, a};
        set_hdidia_eigensolver(&fake);
        EXPECT_EQ(diagonalise(), c.want);
    }
}

TEST_F(Hamiltonian, FollowedEigenvectorWithAnExcludedCsf) {
    // CSF 2 excluded: two eigenvectors only; CSF 3 is compact row 2.
    const test::MatrixLevel l{"x03", 2, {{"1s", 1, -1, {2, 1, 0}}, {"2s", 2, -1, {0, 1, 2}}}, {}};
    matrix_level(l, {2});
    g_fake_e = {-3.0, -1.0};
    g_fake_v = {0.6, 0.8, -0.8, 0.6};
    set_hdidia_eigensolver(&fake);
    Mod_ConfigParam.neigv = -3;
    EXPECT_EQ(diagonalise(), 1);  // the largest weight on CSF 3 (0.8^2)
    for (int neigv : {3, -2}) {
        SCOPED_TRACE(neigv);
        fresh();
        matrix_level(l, {2});
        set_hdidia_eigensolver(&fake);
        Mod_ConfigParam.neigv = neigv;
        KRV_EXPECT_FATAL(diagonalise());
        EXPECT_TRUE(listing_has(" Followed eigenvector is beyond the CSFs of the Hamiltonian matrix"));
    }
}

TEST_F(Hamiltonian, EigenSolverFailureIsFatal) {
    matrix_level(test::matrix_level("p12"));
    set_hdidia_eigensolver(&failing);
    KRV_EXPECT_FATAL(diagonalise());
    EXPECT_TRUE(listing_has("Error in EGVQRM diagonalization"));
    EXPECT_TRUE(listing_has("           3 was the value of the integer variable k")) << listing_text();
}

}  // namespace
}  // namespace krv
