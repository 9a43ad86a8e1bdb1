/*
 * Sums products of two number sequences while one index runs up and the other down, so that the
 * two indices add up to n + 1 in every term. The plain vector form does this directly, and the
 * shortened form only works out its term count and hands over to it. The matrix forms repeat the
 * same loop and let at() pick the element, holding one index of each matrix fixed. No state is
 * kept and no array is written.
 */
#include "Prg_GenUtils/reversed_products.h"

namespace krv {
namespace {
// Element (i, j) of a column-order matrix with leading dimension ld, 1-based.
inline double at(const double *m, int ld, int i, int j) {
    // The column offset is widened to long before the multiplication. With ld = 10, element (2, 3)
    // is at offset 21.
    return m[static_cast<long>(j - 1) * ld + (i - 1)];
}
} // namespace

double PC1111(const double *x, const double *y, int n) {
    double s = 0.0;
    // For n = 3 this adds x(1)y(3), x(2)y(2) and x(3)y(1); the zero-based y[n - i] is y(n+1-i).
    for (int i = 1; i <= n; ++i)
        s += x[i - 1] * y[n - i];
    return s;
}

double PC1111_S(const double *x, const double *y, int n, int m) {
    // n = 5 with m = 2 leaves 4 terms. When m exceeds n the count is zero or negative and the
    // result is 0.
    const int nn = m > 0 ? n - m + 1 : n;
    return PC1111(x, y, nn);
}

double PC1211(const double *x, const double *y, int ld, int n, int j) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i)
        s += x[i - 1] * at(y, ld, n + 1 - i, j);
    return s;
}

double PC1212(const double *x, const double *y, int ld, int n, int j) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i)
        s += x[i - 1] * at(y, ld, j, n + 1 - i);
    return s;
}

double PC2121(const double *x, const double *y, int ld, int n, int i) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += at(x, ld, i, k) * y[n - k];
    return s;
}

double PC2111(const double *x, const double *y, int ld, int n, int j) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += at(x, ld, k, j) * y[n - k];
    return s;
}

double PC2222(const double *x, const double *y, int ldx, int ldy, int n, int i, int j) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += at(x, ldx, i, k) * at(y, ldy, j, n + 1 - k);
    return s;
}

// The column j of x comes before the row i of y in the argument list, unlike in PC2222. Both are
// int, so a swapped call still compiles.
double PC2212(const double *x, const double *y, int ldx, int ldy, int n, int j, int i) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += at(x, ldx, k, j) * at(y, ldy, i, n + 1 - k);
    return s;
}

double PC2221(const double *x, const double *y, int ldx, int ldy, int n, int i, int j) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += at(x, ldx, i, k) * at(y, ldy, n + 1 - k, j);
    return s;
}

double PC2211(const double *x, const double *y, int ldx, int ldy, int n, int i, int j) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += at(x, ldx, k, i) * at(y, ldy, n + 1 - k, j);
    return s;
}

} // namespace krv
