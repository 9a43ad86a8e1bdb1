#pragma once
// Reversed-product kernels: sum_i x(i) * y(n+1-i), the coefficient of a product of two power
// series.  If f = sum_k a(k) r^(ga+k-1) and g = sum_k b(k) r^(gb+k-1), then
// f*g = sum_m c(m) r^(ga+gb+m-2) with c(m) = PC1111(a, b, m).
//
// Arrays are passed by the address of their element (1) (or (1,1)); matrices are in column order
// with the given leading dimension.  Every function returns 0 when its term count is <= 0.
// The four digits of a name: rank of x, rank of y, and which index of x and of y runs
// (1: the first index / a column, 2: the second index / a row).
namespace krv {

// sum_{i=1..n} x(i) y(n+1-i)
double PC1111(const double *x, const double *y, int n);
// nn = n - m + 1 when m > 0, else nn = n: sum_{i=1..nn} x(i) y(nn+1-i)
double PC1111_S(const double *x, const double *y, int n, int m);
// sum_{i=1..n} x(i) y(n+1-i, j), y with leading dimension ld
double PC1211(const double *x, const double *y, int ld, int n, int j);
// sum_i x(i) y(j, n+1-i)
double PC1212(const double *x, const double *y, int ld, int n, int j);
// sum_k x(i, k) y(n+1-k), x with leading dimension ld
double PC2121(const double *x, const double *y, int ld, int n, int i);
// sum_k x(k, j) y(n+1-k)
double PC2111(const double *x, const double *y, int ld, int n, int j);
// sum_k x(i, k) y(j, n+1-k)
double PC2222(const double *x, const double *y, int ldx, int ldy, int n, int i, int j);
// sum_k x(k, j) y(i, n+1-k)
double PC2212(const double *x, const double *y, int ldx, int ldy, int n, int j, int i);
// sum_k x(i, k) y(n+1-k, j)
double PC2221(const double *x, const double *y, int ldx, int ldy, int n, int i, int j);
// sum_k x(k, i) y(n+1-k, j)
double PC2211(const double *x, const double *y, int ldx, int ldy, int n, int i, int j);

} // namespace krv
