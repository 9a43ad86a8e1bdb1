// Norm function of the spline expansion, its root search, the safeguarded Newton root finder and
// the Shell sort of the roots.
#include <algorithm>
#include <cmath>
#include <string>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/solvers/bspline_solver.h"

namespace krv {

// Finds the energies at which the spline expansion of an orbital has norm 1. FNDNOR walks the gaps
// between neighbouring eigenvalues, brackets sign changes of norm - 1 and hands each bracket to
// RTSAFE, which asks IDFNOR for value and slope. IDFNOR reads spectrum and overlaps from
// Mod_defspline, so those must be filled first. With constraints, each evaluation also solves for
// the multipliers and overwrites the alamda slot selected by is and js, so these must be set
// beforehand and the root evaluated once more at the end. SHLKRV sorts a root list by energy.
void IDFNOR(double e, double& fval, double& dfval, double& ymin) {
    NameGuard guard("idfnor");
    Mod_defspline_t& S = Mod_defspline;
    const int nl = S.ilamda;
    if (nl > mxover)
        WR_ERH(true, "mxover", "Mod_defspline", "ilamda greater than dimension  of blocs");
    if (nl < 0) {
        WR_ERI(true, true, "ilamda", nl, "ilamda must not be negative");
        return;
    }
    const double c = 1.0 / solver_state.alpha;
    const double* ev = S.spl_eig.data() - 1;
    const double* over = S.over.data() - 1;
    double q = 0.0, r = 0.0;

    if (nl == 0) {
        // The slope of 1/(ev - e) is its square, so r collects half the derivative of q. With over
        // = 1, ev = 3, e = 1: dinv = 0.5, q = 0.25, r = 0.125, and the slope 2r = 0.25.
        for (int m = S.ni; m <= S.nf; ++m) {
            const double dinv = 1.0 / (ev[m] - e);
            const double t = over[m] * dinv;
            q += t * t;
            r += t * t * dinv;
        }
    } else {
        // MatOver lambda = MatOvEx makes the solution orthogonal to every constraint orbital.
        double mat[mxover * mxover] = {};
        double lam[mxover] = {};
        auto M = [&mat](int a, int b) -> double& { return mat[(a - 1) + mxover * (b - 1)]; };
        // Builds the symmetric matrix sum ovort(a) ovort(b)/(ev - e), lower triangle only, and the
        // right-hand side -sum over ovort(a)/(ev - e). The triangle is mirrored before GAUSSJ,
        // which leaves the multipliers in lam.
        for (int m = S.ni; m <= S.nf; ++m) {
            const double dinv = 1.0 / (ev[m] - e);
            for (int a = 1; a <= nl; ++a) {
                const double oa = S.ovort(a, m) * dinv;
                lam[a - 1] -= over[m] * oa;
                for (int b = 1; b <= a; ++b) M(a, b) += oa * S.ovort(b, m);
            }
        }
        for (int a = 1; a <= nl; ++a)
            for (int b = a + 1; b <= nl; ++b) M(a, b) = M(b, a);
        GAUSSJ(mat, nl, mxover, lam, 1, 1);  // mat is now the inverse
        if (S.is < 1) {
            WR_ERI(true, true, " is", S.is, "should be positive");
            return;
        }
        if (S.js < 1) {
            WR_ERI(true, true, " js", S.js, "should be positive");
            return;
        }
        // Stored on every evaluation, so the slot holds the multipliers of the last energy tried.
        for (int a = 1; a <= nl; ++a) S.alamda(S.is, a, S.js) = lam[a - 1];

        // Energy derivative of the multipliers.
        double w[mxover] = {};
        double tm[nspec_max + 1];
        // Differentiating the orthogonality conditions in e gives the same matrix times dlam = w,
        // so the inverse from GAUSSJ serves again. tm(m) is the mixing coefficient without the
        // factor c.
        for (int m = S.ni; m <= S.nf; ++m) {
            const double dinv = 1.0 / (ev[m] - e);
            double num = over[m];
            for (int b = 1; b <= nl; ++b) num += lam[b - 1] * S.ovort(b, m);
            tm[m] = num * dinv;
            for (int a = 1; a <= nl; ++a) w[a - 1] -= tm[m] * dinv * S.ovort(a, m);
        }
        double dlam[mxover] = {};
        for (int a = 1; a <= nl; ++a) {
            double s = 0.0;
            for (int b = 1; b <= nl; ++b) s += M(a, b) * w[b - 1];
            dlam[a - 1] = s;
        }
        for (int m = S.ni; m <= S.nf; ++m) {
            const double dinv = 1.0 / (ev[m] - e);
            double dl = 0.0;
            for (int b = 1; b <= nl; ++b) dl += dlam[b - 1] * S.ovort(b, m);
            q += tm[m] * tm[m];
            r += tm[m] * (dl + tm[m]) * dinv;
        }
    }
    const double norm = c * c * q;
    dfval = 2.0 * c * c * r;
    // Tracks the smallest norm itself, not norm - 1, over all evaluations sharing this ymin.
    if (norm < ymin)
        ymin = norm;
    fval = norm - 1.0;
}

// Newton iteration kept inside a bracket, with bisection as fallback. xacc is relative to the
// root. iexit tells how it ended: 1 or 2 when a bisection or Newton step no longer changes the
// root, 3 on tolerance, 4 after 100 iterations.
double RTSAFE(RootFunction funcd, double x1, double x2, double xacc, double& ymin, int& iexit) {
    NameGuard guard("rtsafe");
    double fl = 0.0, fh = 0.0, df = 0.0;
    funcd(x1, fl, df, ymin);
    funcd(x2, fh, df, ymin);
    // The negated test also refuses NaN values and a zero exactly at an end.
    if (!(fl * fh < 0.0)) {
        WR_ERM(true, true, " root must be bracketed");
        return x1;
    }
    double xl = x1, xh = x2;
    // Orients the bracket so that the function is negative at xl, which may then be the larger
    // abscissa.
    if (fl > 0.0) {
        xl = x2;
        xh = x1;
    }
    double rts = 0.5 * (x1 + x2);
    double dxold = std::fabs(x2 - x1);
    double dx = dxold;
    double f = 0.0;
    funcd(rts, f, df, ymin);
    for (int it = 1; it <= 100; ++it) {
        // Bisects when the Newton step would leave the bracket or the function shrinks too slowly.
        // A zero slope makes the product f * f, so it lands here too and never reaches the
        // division by df.
        if (((rts - xh) * df - f) * ((rts - xl) * df - f) >= 0.0 ||
            std::fabs(2.0 * f) > std::fabs(dxold * df)) {
            dxold = dx;
            dx = 0.5 * (xh - xl);
            rts = xl + dx;
            if (xl == rts) {
                iexit = 1;
                return rts;
            }
        } else {
            dxold = dx;
            dx = f / df;
            const double temp = rts;
            rts -= dx;
            if (temp == rts) {
                iexit = 2;
                return rts;
            }
        }
        if (std::fabs(dx / rts) < xacc) {
            iexit = 3;
            return rts;
        }
        funcd(rts, f, df, ymin);
        if (f < 0.0)
            xl = rts;
        else
            xh = rts;
    }
    iexit = 4;
    WR_ERM(false, true, "maximum number of iterations exceeded");
    return rts;
}

// Fills column g of the tables for the gap below eigenvalue nc + g, up to mtop. iroot is 2 for one
// root held in both rows, 1 for a row of a root pair, 0 for a root missing the tolerance, negative
// when no crossing was found.
void FNDNOR(double* eroot, int* iroot, int mtop, double* rnorm, double& elow, double& ymin) {
    NameGuard guard("fndnor");
    Mod_defspline_t& S = Mod_defspline;
    const int n = S.nc;
    const double c = 1.0 / solver_state.alpha;
    const double* ev = S.spl_eig.data() - 1;
    auto ER = [eroot](int a, int g) -> double& { return eroot[(a - 1) + 2 * (g - 1)]; };
    auto IR = [iroot](int a, int g) -> int& { return iroot[(a - 1) + 2 * (g - 1)]; };
    auto RN = [rnorm](int a, int g) -> double& { return rnorm[(a - 1) + 2 * (g - 1)]; };
    for (int g = 1; g <= n; ++g)
        for (int a = 1; a <= 2; ++a) {
            ER(a, g) = 0.0;
            IR(a, g) = 0;
        }
    auto norm_at = [&](double e) {
        double f = 0.0, df = 0.0;
        IDFNOR(e, f, df, ymin);
        return f;
    };
    auto miss_line = [](int iexit, const char* which) {
        listing((fmt::ListLine() << " iexit" << iexit
                                 << (std::string(" norm is not to tolerances, check iexit in rtsafe ") +
                                     which))
                    .str());
    };

    for (int i = n + 1; i <= mtop; ++i) {
        const int g = i - n;
        double a = ev[i - 1];
        if (g == 1) {
            if (S.ni == 1) {
                a = -2.0 * c * c;
            } else {
                // Far enough below the positive-energy states for the norm to drop below 1.
                a = ev[1];
                S.is = 1;
                // Trial evaluations write to the scratch slot, leaving the multipliers of roots
                // already found intact.
                S.js = njs_scratch;
                double y1 = norm_at(a) + 1.0;
                for (int step = 1; step <= 1000 && !(y1 < 1.0); ++step) {
                    // ev(1) is negative here, so this moves down: two steps end at 21 ev(1).
                    a += 10.0 * ev[1];
                    y1 = norm_at(a) + 1.0;
                }
                if (y1 > 1.0)
                    WR_ERD(false, true, " y1", y1,
                           "Could not find an energy negative enough to get Norm(y1)<1");
            }
            elow = a;
        }
        // Both ends move slightly inwards because the norm has poles at the eigenvalues.
        const double as = a + std::fabs(a) * 1e-12;
        const double bs = ev[i] - std::fabs(ev[i]) * 1e-12;
        S.is = 1;
        S.js = njs_scratch;
        const double fa = norm_at(as);
        const double fb = norm_at(bs);
        int iexit = 0;
        if (fa * fb < 0.0) {
            S.is = 1;
            S.js = g;
            ER(1, g) = RTSAFE(IDFNOR, as, bs, 1e-12, ymin, iexit);
            IR(1, g) = IR(2, g) = 2;
            // RTSAFE can return a point it has not evaluated, so this call both checks the norm
            // and stores the multipliers of the root itself.
            const double y = norm_at(ER(1, g)) + 1.0;
            if (std::fabs(y - 1.0) > 1e-6) {
                IR(1, g) = IR(2, g) = 0;
                miss_line(iexit, "(3)");
            }
            RN(1, g) = RN(2, g) = y;
            for (int mu = 1; mu <= S.ilamda; ++mu) S.alamda(2, mu, g) = S.alamda(1, mu, g);
            ER(2, g) = ER(1, g);
            continue;
        }
        // Scan the gap for the point where the norm crosses 1 from the end value's side.
        const double step = std::fabs(bs - as) / 32.0;
        int nstep = 1;
        bool found = false;
        double x = as;
        // Equal signs at both ends mean no root or an even number; one interior point of opposite
        // sign splits the gap into two brackets.
        for (; nstep <= 31; ++nstep) {
            x = as + nstep * step;
            if (!(x < bs - 1e-12))
                break;
            S.is = 1;
            S.js = njs_scratch;
            if (norm_at(x) * fa < 0.0) {
                found = true;
                break;
            }
        }
        if (!found) {
            // A full scan of 31 points leaves nstep at 32, hence -32; a very narrow gap stops
            // earlier with a smaller count.
            IR(1, g) = IR(2, g) = -nstep;
            continue;
        }
        for (int row = 1; row <= 2; ++row) {
            S.is = row;
            S.js = g;
            ER(row, g) = row == 1 ? RTSAFE(IDFNOR, as, x, 1e-12, ymin, iexit)
                                  : RTSAFE(IDFNOR, x, bs, 1e-12, ymin, iexit);
            IR(row, g) = 1;
            const double y = norm_at(ER(row, g)) + 1.0;
            if (std::fabs(y - 1.0) > 1e-6) {
                IR(row, g) = 0;
                miss_line(iexit, row == 1 ? "(1)" : "(2)");
            }
            RN(row, g) = y;
        }
    }
    // With the negative-energy states in the expansion the lower root of the first gap belongs
    // to them: keep the upper one.
    if (S.ni == 1 && mtop > n && IR(1, 1) == 1) {
        // Status 2 makes select_spline_root list this root once. Row 1 of alamda still belongs to
        // the lower root until SDISPL evaluates the norm again at each table entry.
        const double e = std::max(ER(1, 1), ER(2, 1));
        ER(1, 1) = ER(2, 1) = e;
        RN(1, 1) = RN(2, 1);
        IR(1, 1) = IR(2, 1) = 2;
    }
    if (ymin > 1.0)
        WR_ERD(true, true, " ymin", ymin,
               "minimum value of norm over explored interval is everywhere larger than 1");
}

// Ascending Shell sort of a(1..nn), carrying ib and ic along. For nn = 5 the increment grows to
// 13, then passes run with 4 and 1.
void SHLKRV(int nn, double* a, int* ib, int* ic) {
    double* A = a - 1;
    int* B = ib - 1;
    int* C = ic - 1;
    int inc = 1;
    do {
        inc = 3 * inc + 1;
    } while (inc <= nn);
    do {
        inc /= 3;
        for (int i = inc + 1; i <= nn; ++i) {
            const double v = A[i];
            const int vb = B[i], vc = C[i];
            int j = i;
            while (A[j - inc] > v) {
                A[j] = A[j - inc];
                B[j] = B[j - inc];
                C[j] = C[j - inc];
                j -= inc;
                // Stops before j - inc falls below element 1.
                if (j <= inc)
                    break;
            }
            A[j] = v;
            B[j] = vb;
            C[j] = vc;
        }
    } while (inc > 1);
}

}  // namespace krv
