// Reversed-product kernels: product-series coefficients and the index conventions of the
// matrix variants.
#include <gtest/gtest.h>

#include <vector>

#include "Prg_GenUtils/reversed_products.h"

namespace krv {
namespace {

// PC1111(x, y, m) sums x(i) * y(m + 1 - i) for i = 1 to m, which is coefficient m - 1 of the
// product of two series. For the square and m = 3 this is 1*0 + 1*1 + 0*1 = 1. The terms are small
// whole numbers, so exact comparison holds.
TEST(ReversedProducts, ProductSeriesCoefficients) {
    // (1 + r)^2 = 1 + 2r + r^2 and (1 - r)(1 + r + r^2 + ...) = 1.
    const double a[5] = {1, 1, 0, 0, 0}, geo[5] = {1, 1, 1, 1, 1}, b[5] = {1, -1, 0, 0, 0};
    const double square[5] = {1, 2, 1, 0, 0}, one[5] = {1, 0, 0, 0, 0};
    for (int m = 1; m <= 5; ++m) {
        EXPECT_EQ(PC1111(a, a, m), square[m - 1]) << m;
        EXPECT_EQ(PC1111(b, geo, m), one[m - 1]) << m;
    }
    // A length of zero or less is an empty sum.
    EXPECT_EQ(PC1111(a, a, 0), 0.0);
    EXPECT_EQ(PC1111(a, a, -3), 0.0);
}

// From m = 2 upwards the sum is shortened to n + 1 - m terms, while m of 1 or less leaves all n.
// For n = 4, m = 2 the value is 2*17 + 3*13 + 5*11 = 128; m = 4 leaves one term, 22, and m = 5
// none.
TEST(ReversedProducts, ShiftedVariant) {
    const double x[4] = {2, 3, 5, 7}, y[4] = {11, 13, 17, 19};
    struct Case {
        int n, m;
        double want;
    };
    for (const Case &c :
         {Case{4, 0, PC1111(x, y, 4)}, Case{4, -2, PC1111(x, y, 4)}, Case{4, 1, PC1111(x, y, 4)},
          Case{4, 2, PC1111(x, y, 3)}, Case{4, 4, 2.0 * 11.0}, Case{4, 5, 0.0}, Case{0, 0, 0.0}})
        EXPECT_EQ(PC1111_S(x, y, c.n, c.m), c.want) << c.n << " " << c.m;
}

TEST(ReversedProducts, MatrixVariantsReadTheNamedRowOrColumn) {
    // x(i) = i; matrices with leading dimension 4 and 3 columns, element (i, j) = 10 i + j.
    const double x[3] = {1, 2, 3};
    // Elements are stored column by column, so (2, 3) is at index 2*4 + 1 = 9. The product length
    // 3 differs from the leading dimension 4, so confusing the two changes the result.
    std::vector<double> m(4 * 3);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i)
            m[(j - 1) * 4 + (i - 1)] = 10 * i + j;
    auto el = [](int i, int j) { return 10.0 * i + j; };
    const int n = 3;
    double want;
    // Column 2 is read from the bottom up: 1*32 + 2*22 + 3*12 = 112.
    want = 0;
    for (int i = 1; i <= n; ++i)
        want += x[i - 1] * el(n + 1 - i, 2);
    EXPECT_EQ(PC1211(x, m.data(), 4, n, 2), want);
    want = 0;
    for (int i = 1; i <= n; ++i)
        want += x[i - 1] * el(4, n + 1 - i);
    EXPECT_EQ(PC1212(x, m.data(), 4, n, 4), want);
    // The matrix now comes first and the vector is the reversed factor: row 2 gives 21*3 + 22*2 +
    // 23*1 = 130.
    want = 0;
    for (int k = 1; k <= n; ++k)
        want += el(2, k) * x[n - k];
    EXPECT_EQ(PC2121(m.data(), x, 4, n, 2), want);
    want = 0;
    for (int k = 1; k <= n; ++k)
        want += el(k, 3) * x[n - k];
    EXPECT_EQ(PC2111(m.data(), x, 4, n, 3), want);
    // With two matrices the last two arguments pick the fixed row or column of the first and then
    // the second factor. Rows 1 and 3 give 11*33 + 12*32 + 13*31 = 1150.
    want = 0;
    for (int k = 1; k <= n; ++k)
        want += el(1, k) * el(3, n + 1 - k);
    EXPECT_EQ(PC2222(m.data(), m.data(), 4, 4, n, 1, 3), want);
    want = 0;
    for (int k = 1; k <= n; ++k)
        want += el(k, 2) * el(4, n + 1 - k);
    EXPECT_EQ(PC2212(m.data(), m.data(), 4, 4, n, 2, 4), want);
    want = 0;
    for (int k = 1; k <= n; ++k)
        want += el(4, k) * el(n + 1 - k, 1);
    EXPECT_EQ(PC2221(m.data(), m.data(), 4, 4, n, 4, 1), want);
    want = 0;
    for (int k = 1; k <= n; ++k)
        want += el(k, 3) * el(n + 1 - k, 2);
    EXPECT_EQ(PC2211(m.data(), m.data(), 4, 4, n, 3, 2), want);
    // Lengths 0 and -1 must give an empty sum in the matrix forms too.
    for (double v : {PC1211(x, m.data(), 4, 0, 1), PC2222(m.data(), m.data(), 4, 4, -1, 1, 1)})
        EXPECT_EQ(v, 0.0);
}

} // namespace
} // namespace krv
