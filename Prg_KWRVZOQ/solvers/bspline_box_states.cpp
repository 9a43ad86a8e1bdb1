// The Dirac matrix of one kappa in the B-spline basis and its generalised eigenproblem.
#include <cstddef>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/solvers/bspline_basis.h"
#include "Prg_MathTRX/lapack.h"

namespace krv {

void SDHSPL(int n, int kappa, double* ev, double* vec, double c) {
    Mod_defspline_t& S = Mod_defspline;
    constexpr int ld = nspec_max;
    auto A = [vec](int i, int j) -> double& {
        return vec[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * (j - 1)];
    };
    FArray<double, 2>& B = S.bmat;
    const double ak = kappa;
    const double c2 = c * c;

    // Blocks (P, Q') with Q' = -Q: A = [[V, c(D - k R1)], [-c(D + k R1), V - 2c^2 S]],
    // B = diag(S, S).  Only the upper triangle is read by the solver; both are filled.
    for (int j = 1; j <= 2 * n; ++j)
        for (int i = 1; i <= 2 * n; ++i) {
            A(i, j) = 0.0;
            B(i, j) = 0.0;
        }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const double s = S.smat(i, j), v = S.vmat(i, j);
            const double d = S.dmat(i, j), r1 = S.r1mat(i, j);
            A(i, j) = v;
            A(i, n + j) = c * (d - ak * r1);
            A(n + i, j) = -c * (d + ak * r1);
            A(n + i, n + j) = v - 2.0 * c2 * s;
            B(i, j) = s;
            B(n + i, n + j) = s;
        }
    // Boundary terms: B_1 is 1 at the origin, B_n at the box edge.
    if (kappa > 0) {
        A(1, 1) += c2;
        A(1, n + 1) -= 0.5 * c;
        A(n + 1, 1) -= 0.5 * c;
    }
    A(n, n) += 0.5 * c;
    A(2 * n, 2 * n) -= 0.5 * c;

    const int info = lapack::dsygvd(1, 'V', 'U', 2 * n, vec, ld, B.data(), ld, ev);
    if (info != 0) {
        WR_ERI(true, true, "info", info, " in lapack matrix eigenvalue routine dsygvd failed");
        return;
    }
    // Back to the sign of Q of the orbital store.
    for (int m = 1; m <= 2 * n; ++m)
        for (int i = n + 1; i <= 2 * n; ++i) A(i, m) = -A(i, m);
}

}  // namespace krv
