// Symmetric eigen-solver: Householder tridiagonalisation, shifted QR, selection sort.
#include "Prg_MathTRX/egvqrm.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/array_view.h"

namespace krv {

namespace {
constexpr double kMachEps = 2.220446049250313e-16;  // 2^-52
constexpr int kSweepsPerOrder = 5;                   // sweep limit 5 n for the whole call

// Columns j and k of the eigenvector matrix become s col(k) + c col(j) and c col(k) - s col(j).
inline void rotate_columns(double* cj, double* ck, int n, double c, double s) {
    for (int i = 0; i < n; ++i) {
        const double xj = cj[i], xk = ck[i];
        cj[i] = s * xk + c * xj;
        ck[i] = c * xk - s * xj;
    }
}
}  // namespace

void EGVQRM(double* ap, double* ep, int n, int lda, int& ierr, int iasc) {
    ierr = 0;
    if (n < 1) return;
    flush_listing_files();  // a long diagonalisation leaves the output written so far on disk
    Mat1<double> a(ap, lda, n);
    Vec1<double> d(ep, n);  // the diagonal during the iteration, the eigenvalues at the end
    if (n == 1) {
        d(1) = a(1, 1);
        a(1, 1) = 1.0;
        return;
    }

    std::vector<double> offw, off2w, pw;
    try {
        offw.assign(n, 0.0);
        off2w.assign(n, 0.0);
        pw.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        NameGuard guard("egvqrm");
        WR_ALLOC("off, off2 & p", 1);
        return;
    }
    Vec1<double> off(offw.data(), n), off2(off2w.data(), n), p(pw.data(), n);

    // Largest absolute column sum of the symmetric matrix, read from the upper triangle.
    double anorm = 0.0;
    for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int i = 1; i <= j; ++i) s += std::fabs(a(i, j));
        for (int i = j + 1; i <= n; ++i) s += std::fabs(a(j, i));
        anorm = std::max(anorm, s);
    }
    const double eps = kMachEps * anorm;

    // Householder reduction, last column first.  Column k above the diagonal keeps the
    // reflection vector u, a(k,k) keeps 1/((f - g) g) < 0, or 1 when no reflection was needed.
    for (int k = n; k >= 2; --k) {
        d(k) = a(k, k);
        double sigma = 0.0;
        for (int i = 1; i <= k - 2; ++i) sigma += a(i, k) * a(i, k);
        const double f = a(k - 1, k);
        // sigma is a sum of squares: the column is already reduced only when its norm, not its
        // square, is below eps (otherwise entries up to sqrt(eps) would be dropped).
        if (sigma > eps * eps) {
            const double h2 = sigma + f * f;
            const double g = f > 0.0 ? -std::sqrt(h2) : std::sqrt(h2);
            a(k - 1, k) = f - g;
            const double hinv = 1.0 / ((f - g) * g);
            a(k, k) = hinv;
            const double* u = a.col(k);
            const int m = k - 1;
            // p = hinv A u over the leading m x m block, from its upper triangle.
            for (int j = 1; j <= m; ++j) p(j) = 0.0;
            for (int j = 1; j <= m; ++j) {
                const double* aj = a.col(j);
                const double uj = u[j - 1];
                double dot = 0.0;
                for (int i = 0; i < j - 1; ++i) {
                    p(i + 1) += aj[i] * uj;
                    dot += aj[i] * u[i];
                }
                p(j) += dot + aj[j - 1] * uj;
            }
            double up = 0.0;
            for (int j = 1; j <= m; ++j) {
                p(j) *= hinv;
                up += u[j - 1] * p(j);
            }
            const double kk = 0.5 * hinv * up;
            for (int j = 1; j <= m; ++j) p(j) += kk * u[j - 1];  // q = p + K u
            // A <- A + q u^T + u q^T on the upper triangle.
            for (int j = 1; j <= m; ++j) {
                double* aj = a.col(j);
                const double qj = p(j), uj = u[j - 1];
                for (int i = 0; i < j; ++i) aj[i] += qj * u[i] + uj * p(i + 1);
            }
            off(k - 1) = g;
            off2(k - 1) = h2;
        } else {
            a(k, k) = 1.0;
            off(k - 1) = f;
            off2(k - 1) = f * f;
        }
    }
    d(1) = a(1, 1);
    off(n) = 0.0;
    off2(n) = 0.0;

    // Accumulate Q = P_n ... P_2 in place: the leading block grows by one unit column at a time
    // and is multiplied from the left by the reflection stored in the next column.
    for (int k = 2; k <= n; ++k) {
        double* ck = a.col(k - 1);
        for (int i = 0; i < n; ++i) ck[i] = 0.0;
        ck[k - 2] = 1.0;
        const double hinv = a(k, k);
        if (hinv < 0.0) {
            const double* u = a.col(k);
            const int m = k - 1;
            for (int j = 1; j <= m; ++j) {
                double* aj = a.col(j);
                double s = 0.0;
                for (int i = 0; i < m; ++i) s += u[i] * aj[i];
                s *= hinv;
                for (int i = 0; i < m; ++i) aj[i] += s * u[i];
            }
        }
    }
    {
        double* cn = a.col(n);
        for (int i = 0; i < n; ++i) cn[i] = 0.0;
        cn[n - 1] = 1.0;
    }

    // Shifted QR on the tridiagonal matrix (d, off), deflating from the bottom.  A coupling is
    // negligible when its square is below tau^2; an exact zero always is (zero matrix).
    const double tau = 2.0 * eps;
    const double tau2 = tau * tau;
    auto negligible = [&](int l) { return off2(l) < tau2 || off(l) == 0.0; };
    int sweeps = 0;
    const int max_sweeps = kSweepsPerOrder * n;
    int mtop = n;
    while (mtop > 0) {
        int l = 0;
        for (int ll = mtop - 1; ll >= 1; --ll) {
            if (negligible(ll)) {
                l = ll;
                break;
            }
        }
        if (l == mtop - 1) {
            --mtop;
            continue;
        }
        // d(mtop) is deflated only through a negligible coupling above.  Accepting it earlier,
        // because the coupling o can shift the eigenvalue by no more than about o^2/|delta| < tau,
        // would leave its eigenvector tilted by o/|delta| and a residual of size o (up to
        // sqrt(tau ||A||)); the eigenvalue would be fine but the vector not.
        // Change of d(mtop) towards the nearer eigenvalue of the trailing 2 x 2 block.
        const double delta = d(mtop) - d(mtop - 1);
        const double q1 = off2(mtop - 1);
        double shift;
        if (tau >= std::fabs(delta)) {
            shift = std::sqrt(q1);
        } else {
            const double theta = 2.0 / delta;
            shift = q1 * theta / (std::sqrt(q1 * theta * theta + 1.0) + 1.0);
        }
        if (l == mtop - 2) {
            // A 2 x 2 block is diagonalised by one rotation.
            d(mtop) += shift;
            d(mtop - 1) -= shift;
            const double t = -shift / off(mtop - 1);
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            rotate_columns(a.col(mtop - 1), a.col(mtop), n, c, s);
            mtop -= 2;
            continue;
        }
        if (++sweeps > max_sweeps) {
            ierr = mtop;
            return;
        }
        double sigma = d(mtop) + shift;
        if (tau > std::fabs(delta) && std::fabs(d(mtop - 1) - shift) < std::fabs(d(mtop) + shift))
            sigma = d(mtop - 1) - shift;
        // One implicit-shift QR sweep down the block l+1..mtop by Givens rotations.
        double pp = d(l + 1) - sigma;
        double c = 1.0;
        double g = off(l + 1);
        double rho = std::sqrt(g * g + pp * pp);
        for (int j = l + 1; j <= mtop - 1; ++j) {
            const double s = g / rho;
            const double cn = pp / rho;
            const double pc = pp * c;
            d(j) = sigma + pc + s * s * (d(j + 1) - sigma + pc);
            const double pn = cn * (d(j + 1) - sigma) - c * g * s;
            const double gn = off(j + 1);
            rho = std::sqrt(gn * gn + pn * pn);
            off(j) = s * rho;
            off2(j) = off(j) * off(j);
            rotate_columns(a.col(j), a.col(j + 1), n, cn, s);
            c = cn;
            pp = pn;
            g = gn;
        }
        d(mtop) = sigma + pp * c;
        if (pp < 0.0) off(mtop - 1) = -off(mtop - 1);
    }

    // Selection sort; among equal values the lowest current position wins.
    for (int i = 1; i < n; ++i) {
        int best = i;
        for (int j = i + 1; j <= n; ++j) {
            if (iasc == 0 ? d(j) > d(best) : d(j) < d(best)) best = j;
        }
        if (best != i) {
            std::swap(d(i), d(best));
            std::swap_ranges(a.col(i), a.col(i) + n, a.col(best));
        }
    }
}

}  // namespace krv
