// Symmetric eigen-solver against LAPACK dsyev and closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Prg_GenUtils/farray.h"
#include "Prg_MathTRX/egvqrm.h"
#include "Prg_MathTRX/lapack.h"

namespace krv {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEigTol = 1e-12;    // eigenvalues, relative to ||A||
constexpr double kResidTol = 1e-12;  // |A v - e v|, relative to ||A||
constexpr double kOrthTol = 1e-13;

using Mat = std::vector<double>;  // column order, leading dimension n unless stated

double col_sum_norm(const Mat& a, int n) {
    double nrm = 0.0;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += std::fabs(a[i + j * n]);
        nrm = std::max(nrm, s);
    }
    return nrm;
}

Mat random_symmetric(int n, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Mat a(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) a[i + j * n] = a[j + i * n] = u(gen);
    return a;
}

struct Check {
    double eig = 0, resid = 0, orth = 0;
};

// Eigen-decomposition by EGVQRM compared with dsyev; errors relative to the column-sum norm.
Check compare(const Mat& a, int n, int iasc, std::vector<double>* eout = nullptr) {
    Mat v = a;
    std::vector<double> e(n);
    int ierr = -1;
    EGVQRM(v.data(), e.data(), n, n, ierr, iasc);
    EXPECT_EQ(ierr, 0);
    Mat ref = a;
    std::vector<double> w(n);
    EXPECT_EQ(lapack::dsyev('N', 'U', n, ref.data(), n, w.data()), 0);
    if (iasc == 0) std::reverse(w.begin(), w.end());
    const double nrm = col_sum_norm(a, n);
    Check c;
    for (int j = 0; j < n; ++j) c.eig = std::max(c.eig, std::fabs(e[j] - w[j]) / nrm);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double av = 0.0;
            for (int k = 0; k < n; ++k) av += a[i + k * n] * v[k + j * n];
            c.resid = std::max(c.resid, std::fabs(av - e[j] * v[i + j * n]) / nrm);
        }
    for (int j = 0; j < n; ++j)
        for (int k = 0; k <= j; ++k) {
            double s = 0.0;
            for (int i = 0; i < n; ++i) s += v[i + j * n] * v[i + k * n];
            c.orth = std::max(c.orth, std::fabs(s - (j == k ? 1.0 : 0.0)));
        }
    if (eout) *eout = e;
    return c;
}

TEST(Egvqrm, LapackSmoke) {
    double a[4] = {2, 1, 1, 2};
    double w[2];
    ASSERT_EQ(lapack::dsyev('V', 'U', 2, a, 2, w), 0);
    EXPECT_NEAR(w[0], 1.0, 1e-15);
    EXPECT_NEAR(w[1], 3.0, 1e-15);
    EXPECT_NEAR(std::fabs(a[0]), 1.0 / std::sqrt(2.0), 1e-15);
}

TEST(Egvqrm, SmallCases) {
    {  // n = 1
        double a = 4.5, e = 0;
        int ierr = -1;
        EGVQRM(&a, &e, 1, 1, ierr, 0);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(e, 4.5);
        EXPECT_EQ(a, 1.0);
    }
    {  // diag(1, 3, 2), descending: unit vectors along axes 2, 3, 1
        FArray<double, 2> a(3, 3);
        FArray<double, 1> e(3);
        a(1, 1) = 1;
        a(2, 2) = 3;
        a(3, 3) = 2;
        int ierr = -1;
        EGVQRM(a, e, 3, ierr, 0);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(e(1), 3.0);
        EXPECT_EQ(e(2), 2.0);
        EXPECT_EQ(e(3), 1.0);
        const int axis[3] = {2, 3, 1};
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(a(i, j), i == axis[j - 1] ? 1.0 : 0.0) << i << j;
    }
    for (int iasc : {0, 1}) {  // [[2, 1], [1, 2]]
        double a[4] = {2, 1, 1, 2}, e[2];
        int ierr = -1;
        EGVQRM(a, e, 2, 2, ierr, iasc);
        EXPECT_EQ(ierr, 0);
        const double hi = iasc == 0 ? 3.0 : 1.0, lo = iasc == 0 ? 1.0 : 3.0;
        EXPECT_NEAR(e[0], hi, 1e-15);
        EXPECT_NEAR(e[1], lo, 1e-15);
        const double r = 1.0 / std::sqrt(2.0);
        // (1, 1)/sqrt2 belongs to 3, (1, -1)/sqrt2 to 1, up to sign.
        const int c3 = iasc == 0 ? 0 : 2, c1 = iasc == 0 ? 2 : 0;
        EXPECT_NEAR(std::fabs(a[c3]), r, 1e-15);
        EXPECT_NEAR(a[c3] * a[c3 + 1], 0.5, 1e-15);
        EXPECT_NEAR(a[c1] * a[c1 + 1], -0.5, 1e-15);
    }
    {  // the zero matrix: eigenvalues 0, unit vectors
        double a[9] = {}, e[3];
        int ierr = -1;
        EGVQRM(a, e, 3, 3, ierr, 1);
        EXPECT_EQ(ierr, 0);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(e[j], 0.0);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i + 3 * j], i == j ? 1.0 : 0.0);
        }
    }
}

TEST(Egvqrm, ReadsOnlyTheUpperTriangleAndTheLeadingRows) {
    std::mt19937 gen(7);
    const int n = 9, lda = 12;
    const Mat sym = random_symmetric(n, gen);
    Mat clean(lda * n, 0.0), dirty(lda * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < lda; ++i) {
            clean[i + j * lda] = i < n ? sym[i + j * n] : 0.0;
            dirty[i + j * lda] = i > j ? (i < n ? 1e3 * (i - j) : -77.0) : sym[i + j * n];
        }
    std::vector<double> e1(n), e2(n);
    int ierr1 = -1, ierr2 = -1;
    EGVQRM(clean.data(), e1.data(), n, lda, ierr1, 1);
    EGVQRM(dirty.data(), e2.data(), n, lda, ierr2, 1);
    EXPECT_EQ(ierr1, 0);
    EXPECT_EQ(ierr2, 0);
    EXPECT_EQ(e1, e2);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(clean[i + j * lda], dirty[i + j * lda]);
        for (int i = n; i < lda; ++i) EXPECT_EQ(dirty[i + j * lda], -77.0);  // padding untouched
    }
}

TEST(Egvqrm, RandomMatricesAgainstLapack) {
    std::mt19937 gen(20260101);
    Check worst;
    for (int rep = 0; rep < 3; ++rep)
        for (int n = 2; n <= 60; ++n)
            for (int iasc : {0, 1}) {
                const Check c = compare(random_symmetric(n, gen), n, iasc);
                worst.eig = std::max(worst.eig, c.eig);
                worst.resid = std::max(worst.resid, c.resid);
                worst.orth = std::max(worst.orth, c.orth);
            }
    EXPECT_LT(worst.eig, kEigTol);
    // A bottom element deflated while its coupling o is still above tau leaves a residual o
    // although its eigenvalue is already right; the residual bound catches that.
    EXPECT_LT(worst.resid, kResidTol);
    EXPECT_LT(worst.orth, kOrthTol);
}

// Nearly tridiagonal matrices: the few small entries outside the band make column sums of
// squares far below 2^-52 ||A|| but far above its square; the reduction must still reflect
// them away instead of dropping them.
TEST(Egvqrm, SmallEntriesOutsideTheBandAreKept) {
    struct Case {
        int n;
        double small;
    };
    const Case cases[] = {{5, 1e-9}, {8, 3e-10}, {12, 1e-11}};
    for (const Case& cs : cases) {
        const int n = cs.n;
        Mat a(n * n, 0.0);
        for (int i = 0; i < n; ++i) {
            a[i + i * n] = 2.0 + 0.1 * i;
            if (i + 1 < n) a[i + (i + 1) * n] = a[i + 1 + i * n] = -1.0;
        }
        for (int j = 2; j < n; j += 2) a[(j - 2) + j * n] = a[j + (j - 2) * n] = cs.small * j;
        for (int iasc : {0, 1}) {
            const Check c = compare(a, n, iasc);
            EXPECT_LT(c.eig, kEigTol) << n;
            EXPECT_LT(c.resid, kResidTol) << n;
            EXPECT_LT(c.orth, kOrthTol) << n;
        }
    }
}

// The second-difference matrix has eigenvalues 2 - 2 cos(k pi / (n + 1)).
TEST(Egvqrm, SecondDifferenceMatrix) {
    const int n = 50;
    Mat a(n * n, 0.0);
    for (int i = 0; i < n; ++i) {
        a[i + i * n] = 2.0;
        if (i + 1 < n) a[i + (i + 1) * n] = a[i + 1 + i * n] = -1.0;
    }
    std::vector<double> e;
    const Check c = compare(a, n, 1, &e);
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(e[k - 1], 2.0 - 2.0 * std::cos(k * kPi / (n + 1)), 1e-13);
    EXPECT_LT(c.resid, kResidTol);
    EXPECT_LT(c.orth, kOrthTol);
}

TEST(Egvqrm, EqualEigenvalues) {
    {  // diag(2, 1, 2, 1): among equal values the lowest position comes first
        double a[16] = {}, e[4];
        a[0] = 2;
        a[5] = 1;
        a[10] = 2;
        a[15] = 1;
        int ierr = -1;
        EGVQRM(a, e, 4, 4, ierr, 0);
        const int axis[4] = {0, 2, 1, 3};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i + 4 * j], i == axis[j] ? 1.0 : 0.0);
        EXPECT_EQ(e[0], 2.0);
        EXPECT_EQ(e[3], 1.0);
    }
    // A rotated matrix with two degenerate eigenspaces: still an orthonormal eigenbasis.
    std::mt19937 gen(3);
    const int n = 12;
    Mat q = random_symmetric(n, gen);
    std::vector<double> w(n);
    ASSERT_EQ(lapack::dsyev('V', 'U', n, q.data(), n, w.data()), 0);  // q: an orthogonal matrix
    Mat a(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) a[i + j * n] += q[i + k * n] * (k < 5 ? 1.0 : 4.0) * q[j + k * n];
    for (int iasc : {0, 1}) {
        std::vector<double> e;
        const Check c = compare(a, n, iasc, &e);
        EXPECT_LT(c.eig, kEigTol);
        EXPECT_LT(c.resid, kResidTol);
        EXPECT_LT(c.orth, kOrthTol);
    }
}

}  // namespace
}  // namespace krv
