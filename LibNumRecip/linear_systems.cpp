// Gauss-Jordan elimination with full pivoting, Crout LU decomposition and its substitution.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "LibNumRecip/numrecip.h"
#include "LibNumRecip/work_alloc.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/array_view.h"

namespace krv {

void GAUSSJ(double* ap, int n, int np, double* bp, int m, int mp) {
    if (n < 1) return;
    Mat1<double> a(ap, np, np), b(bp, np, mp > 0 ? mp : 1);
    std::vector<int> ipivw, indxrw, indxcw;
    alloc_work(ipivw, n, "gaussj", "ipiv, indxr & indxc");
    alloc_work(indxrw, n, "gaussj", "ipiv, indxr & indxc");
    alloc_work(indxcw, n, "gaussj", "ipiv, indxr & indxc");
    Vec1<int> ipiv(ipivw.data(), n), indxr(indxrw.data(), n), indxc(indxcw.data(), n);
    auto fail = [&](const char* message) {
        ipivw.clear();
        indxrw.clear();
        indxcw.clear();
        NameGuard guard("gaussj");
        WR_ERM(true, true, message);
    };

    for (int i = 1; i <= n; ++i) {
        // Largest element among the rows and columns not yet used as pivots (a later element
        // of equal magnitude wins).
        double big = 0.0;
        int irow = 0, icol = 0;
        for (int j = 1; j <= n; ++j) {
            if (ipiv(j) != 0) continue;
            for (int k = 1; k <= n; ++k) {
                if (ipiv(k) == 0 && std::fabs(a(j, k)) >= big) {
                    big = std::fabs(a(j, k));
                    irow = j;
                    icol = k;
                }
            }
        }
        if (icol == 0 || ipiv(icol) != 0) {
            fail(" Singular matrix 1");
            return;
        }
        ipiv(icol) = 1;
        // The pivot moves to the diagonal; the column interchanges are undone at the end.
        if (irow != icol) {
            for (int l = 1; l <= n; ++l) std::swap(a(irow, l), a(icol, l));
            for (int l = 1; l <= m; ++l) std::swap(b(irow, l), b(icol, l));
        }
        indxr(i) = irow;
        indxc(i) = icol;
        if (a(icol, icol) == 0.0) {
            fail(" Singular matrix 2");
            return;
        }
        const double pivinv = 1.0 / a(icol, icol);
        a(icol, icol) = 1.0;
        for (int l = 1; l <= n; ++l) a(icol, l) *= pivinv;
        for (int l = 1; l <= m; ++l) b(icol, l) *= pivinv;
        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol) continue;
            const double f = a(ll, icol);
            a(ll, icol) = 0.0;
            for (int l = 1; l <= n; ++l) a(ll, l) -= a(icol, l) * f;
            for (int l = 1; l <= m; ++l) b(ll, l) -= b(icol, l) * f;
        }
    }
    // Undo the column interchanges in reverse order.
    for (int l = n; l >= 1; --l) {
        if (indxr(l) != indxc(l)) {
            for (int k = 1; k <= n; ++k) std::swap(a(k, indxr(l)), a(k, indxc(l)));
        }
    }
}

void LUDCMP(double* ap, int n, int np, int* indxp, double& d, int& iflag) {
    iflag = 0;
    d = 1.0;
    if (n < 1) return;
    Mat1<double> a(ap, np, np);
    Vec1<int> indx(indxp, n);
    std::vector<double> vvw;
    alloc_work(vvw, n, "ludcmp", "vv");
    Vec1<double> vv(vvw.data(), n);
    // Implicit pivoting: each row is judged relative to its largest element.
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(a(i, j)));
        if (big == 0.0) {
            iflag = 1;
            return;
        }
        vv(i) = 1.0 / big;
    }
    // Crout's order: column j of U (rows above the diagonal), then column j of L.
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double sum = a(i, j);
            for (int k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
            a(i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double sum = a(i, j);
            for (int k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
            a(i, j) = sum;
            const double scaled = vv(i) * std::fabs(sum);
            if (scaled >= big) {
                big = scaled;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 1; k <= n; ++k) std::swap(a(imax, k), a(j, k));
            d = -d;
            vv(imax) = vv(j);
        }
        indx(j) = imax;
        if (a(j, j) == 0.0) {
            iflag = 1;
            return;
        }
        if (j != n) {
            const double r = 1.0 / a(j, j);
            for (int i = j + 1; i <= n; ++i) a(i, j) *= r;
        }
    }
}

void LUBKSB(const double* ap, int n, int np, const int* indxp, double* bp) {
    if (n < 1) return;
    Mat1<const double> a(ap, np, np);
    Vec1<const int> indx(indxp, n);
    Vec1<double> b(bp, n);
    // Forward substitution with L (unit diagonal), undoing the row permutation on the way;
    // the sums start at the first nonzero element of b.
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int ip = indx(i);
        double sum = b(ip);
        b(ip) = b(i);
        if (first != 0) {
            for (int j = first; j < i; ++j) sum -= a(i, j) * b(j);
        } else if (sum != 0.0) {
            first = i;
        }
        b(i) = sum;
    }
    // Back substitution with U.
    for (int i = n; i >= 1; --i) {
        double sum = b(i);
        for (int j = i + 1; j <= n; ++j) sum -= a(i, j) * b(j);
        b(i) = sum / a(i, i);
    }
}

}  // namespace krv
