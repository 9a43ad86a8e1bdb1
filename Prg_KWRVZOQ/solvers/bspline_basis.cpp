// Knot sequence, de Boor's B-spline primitives, the spline quadrature and the basis matrices.
#include "Prg_KWRVZOQ/solvers/bspline_basis.h"

#include <algorithm>
#include <cmath>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"

namespace krv {

namespace {

// The basis sizes the fixed tables hold: order 2..15 (order 1 would leave BSPLVD without the
// derivative column SETMAT reads), n from k+5 (MKGRID divides by n - k - 4) to 60.  Checked
// before anything is written.  The report names the routine (pushed unless its caller already
// did).
void check_sizes(const char* routine, int n, int k) {
    const bool k_bad = k < 2 || k > kspl_max;
    const bool n_bad = !k_bad && (n < k + 5 || n > nspl_max);
    if (!k_bad && !n_bad)
        return;
    const TraceState& tr = Mod_TracErr;
    const bool pushed = tr.nsub > 0 && tr.labsub[tr.nsub] == fit_name(routine);
    if (!pushed)
        DEBUG_SUBNAM(true, routine);
    if (k_bad)
        WR_ERI(true, true, "kspl", k, " B-spline order outside 2 ... 15");
    else
        WR_ERI(true, true, "nspl", n, " number of B-splines outside k+5 ... 60");
    if (!pushed)
        DEBUG_SUBNAM(false, routine);
}

}  // namespace

// ---------------------------------------------------------------- knots and primitives

void MKGRID(int n, int k, int nlast, double* t) {
    check_sizes("mkgrid", n, k);
    const FArray<double, 1>& r = Mod_RadMesh.r;
    const int nuc = nucleus_param.nuc;
    auto T = [t](int i) -> double& { return t[i - 1]; };

    for (int i = 1; i <= k; ++i) T(i) = 0.0;
    const int s = (nlast - nuc + 1) / (n - k - 4);
    // Interior knots from the top down, stopping before the grid index falls below nuc.
    for (int m = 1; m <= n - k; ++m) {
        const int ig = nlast - m * s;
        if (ig < nuc)
            break;
        T(n - m + 1) = r(ig);
    }
    const double d = (r(nuc) - r(1)) / 4.0;
    for (int i = 0; i <= 4; ++i) T(k + 1 + i) = r(1) + i * d;
    for (int i = n + 1; i <= n + k; ++i) T(i) = r(nlast);
}

void BSPLVB(const double* t, int jhigh, int index, double x, int left, double* biatx) {
    Mod_defspline_t& S = Mod_defspline;
    double* dr = S.deltar.data() - 1;
    double* dl = S.deltal.data() - 1;
    double* b = biatx - 1;
    const double* tt = t - 1;
    int j = S.bsplvb_j;
    if (index != 2) {
        j = 1;
        b[1] = 1.0;
        if (j >= jhigh) {
            S.bsplvb_j = j;
            return;
        }
    }
    do {
        const int jp1 = j + 1;
        dr[j] = tt[left + j] - x;
        dl[j] = x - tt[left + 1 - j];
        double saved = 0.0;
        for (int i = 1; i <= j; ++i) {
            const double term = b[i] / (dr[i] + dl[jp1 - i]);
            b[i] = saved + dr[i] * term;
            saved = dl[jp1 - i] * term;
        }
        b[jp1] = saved;
        j = jp1;
    } while (j < jhigh);
    S.bsplvb_j = j;
}

void BSPLVD(const double* t, int k, double x, int left, double* a, double* dbiatx, int nderiv) {
    constexpr int ld = kspl_max;
    auto DB = [dbiatx](int i, int m) -> double& { return dbiatx[(i - 1) + ld * (m - 1)]; };
    auto A = [a](int i, int j) -> double& { return a[(i - 1) + ld * (j - 1)]; };
    const double* tt = t - 1;

    const int mhigh = std::max(std::min(nderiv, k), 1);
    const int kp1 = k + 1;
    BSPLVB(t, kp1 - mhigh, 1, x, left, dbiatx);
    if (mhigh == 1)
        return;
    // Values of the lower orders go to columns mhigh..2 while column 1 climbs to order k.
    int ideriv = mhigh;
    for (int m = 2; m <= mhigh; ++m) {
        int jp1mid = 1;
        for (int j = ideriv; j <= k; ++j) {
            DB(j, ideriv) = DB(jp1mid, 1);
            ++jp1mid;
        }
        --ideriv;
        BSPLVB(t, kp1 - ideriv, 2, x, left, dbiatx);
    }
    for (int j = 1; j <= k; ++j)
        for (int i = 1; i <= k; ++i) A(i, j) = i == j ? 1.0 : 0.0;
    for (int m = 2; m <= mhigh; ++m) {
        const int kp1mm = kp1 - m;
        const double fkp1mm = kp1mm;
        int il = left;
        int i = k;
        for (int ld2 = 1; ld2 <= kp1mm; ++ld2) {
            const double factor = fkp1mm / (tt[il + kp1mm] - tt[il]);
            for (int j = 1; j <= i; ++j) A(i, j) = (A(i, j) - A(i - 1, j)) * factor;
            --il;
            --i;
        }
        for (int ii = 1; ii <= k; ++ii) {
            double sum = 0.0;
            for (int j = std::max(ii, m); j <= k; ++j) sum += A(j, ii) * DB(j, m);
            DB(ii, m) = sum;
        }
    }
}

void INTERV(const double* xt, int lxt, double x, int& left, int& mflag) {
    const double* X = xt - 1;
    int& ilo = Mod_defspline.interv_ilo;
    if (ilo < 1)
        ilo = 1;
    int ihi = ilo + 1;
    auto found = [&](int l, int f) {
        left = l;
        mflag = f;
    };
    if (ihi >= lxt) {
        if (x >= X[lxt])
            return found(lxt, 1);
        if (lxt <= 1) {
            ilo = 1;
            return found(1, -1);
        }
        ilo = lxt - 1;
        ihi = lxt;
    }
    if (x >= X[ihi]) {
        // Hunt upwards.
        int istep = 1;
        for (;;) {
            ilo = ihi;
            ihi = ilo + istep;
            if (ihi >= lxt) {
                if (x >= X[lxt])
                    return found(lxt, 1);
                ihi = lxt;
                break;
            }
            if (x < X[ihi])
                break;
            istep *= 2;
        }
    } else {
        if (x >= X[ilo])
            return found(ilo, 0);
        // Hunt downwards.
        int istep = 1;
        for (;;) {
            ihi = ilo;
            ilo = ihi - istep;
            if (ilo <= 1) {
                ilo = 1;
                if (x < X[1])
                    return found(1, -1);
                break;
            }
            if (x >= X[ilo])
                break;
            istep *= 2;
        }
    }
    // Bisection: X[ilo] <= x < X[ihi].
    for (;;) {
        const int middle = (ilo + ihi) / 2;
        if (middle == ilo)
            return found(ilo, 0);
        if (x < X[middle])
            ihi = middle;
        else
            ilo = middle;
    }
}

double BVALUE(const double* t, const double* bcoef, int n, int k, double x, int jderiv) {
    if (jderiv >= k)
        return 0.0;
    int i = 0, mflag = 0;
    INTERV(t, n + k, x, i, mflag);
    if (mflag != 0)
        return 0.0;
    const double* tt = t - 1;
    const double* bc = bcoef - 1;
    const int km1 = k - 1;
    if (km1 <= 0)
        return bc[i];

    // Work vectors of the recurrence (order <= 20), 1-based.
    double aj[kspl_prim_max + 1], dm[kspl_prim_max + 1], dp[kspl_prim_max + 1];
    int jcmin = 1;
    const int imk = i - k;
    if (imk < 0) {
        // Too few knots on the left: the missing coefficients are 0, the distances repeat.
        jcmin = 1 - imk;
        for (int j = 1; j <= i; ++j) dm[j] = x - tt[i + 1 - j];
        for (int j = i; j <= km1; ++j) {
            aj[k - j] = 0.0;
            dm[j] = dm[i];
        }
    } else {
        for (int j = 1; j <= km1; ++j) dm[j] = x - tt[i + 1 - j];
    }
    int jcmax = k;
    const int nmi = n - i;
    if (nmi < 0) {
        jcmax = k + nmi;
        for (int j = 1; j <= jcmax; ++j) dp[j] = tt[i + j] - x;
        for (int j = jcmax; j <= km1; ++j) {
            aj[j + 1] = 0.0;
            dp[j] = dp[jcmax];
        }
    } else {
        for (int j = 1; j <= km1; ++j) dp[j] = tt[i + j] - x;
    }
    for (int jc = jcmin; jc <= jcmax; ++jc) aj[jc] = bc[imk + jc];

    for (int j = 1; j <= jderiv; ++j) {
        const int kmj = k - j;
        const double fkmj = kmj;
        int ilo = kmj;
        for (int jj = 1; jj <= kmj; ++jj) {
            aj[jj] = ((aj[jj + 1] - aj[jj]) / (dm[ilo] + dp[jj])) * fkmj;
            --ilo;
        }
    }
    for (int j = jderiv + 1; j <= km1; ++j) {
        const int kmj = k - j;
        int ilo = kmj;
        for (int jj = 1; jj <= kmj; ++jj) {
            aj[jj] = (aj[jj + 1] * dm[ilo] + aj[jj] * dp[jj]) / (dm[ilo] + dp[jj]);
            --ilo;
        }
    }
    return aj[1];
}

// ---------------------------------------------------------------- quadrature and matrices

void INISPL(const double* t, int n, int k) {
    check_sizes("inispl", n, k);
    Mod_defspline_t& S = Mod_defspline;
    const FArray<double, 1>& r = Mod_RadMesh.r;
    const int npts = grid_param.npts;
    const double* tt = t - 1;

    S.spl_ready = 1;
    S.xspl.fill(0.0);
    S.jspl.fill(-1);
    S.xg.fill(0.0);
    S.wg.fill(0.0);
    GAULEG(0.0, 1.0, S.xg.data(), S.wg.data(), k);
    const double* r0 = r.data();
    for (int l = k; l <= n; ++l) {
        const double h = tt[l + 1] - tt[l];
        for (int m = 1; m <= k; ++m) {
            const double x = tt[l] + h * S.xg(m);
            S.xspl(m, l) = x;
            // j with r(j) < x <= r(j+1): the number of grid points below x.
            S.jspl(m, l) =
                x < r0[0] ? 0 : static_cast<int>(std::lower_bound(r0, r0 + npts, x) - r0);
        }
    }
}

namespace {

// The degree-7 polynomial through eight grid values of f (times r(i) when times_r) at
// xspl(m, l), by Neville's scheme on the stencil of INTERP.
double neville8(const double* f, int nf, int l, int m, bool times_r) {
    Mod_defspline_t& S = Mod_defspline;
    const double* r = Mod_RadMesh.r.data() - 1;
    const int j = S.jspl(m, l);
    const int i0 = std::min(std::max(j - 4, 0), nf - 8);
    if (i0 != S.interp_i0) {
        for (int a = 1; a <= 8; ++a)
            for (int b = a + 1; b <= 8; ++b) S.interp_rd(a, b) = 1.0 / (r[i0 + a] - r[i0 + b]);
        S.interp_i0 = i0;
    }
    const double x = S.xspl(m, l);
    double pv[9];
    for (int a = 1; a <= 8; ++a) pv[a] = times_r ? r[i0 + a] * f[i0 + a - 1] : f[i0 + a - 1];
    for (int len = 1; len <= 7; ++len)
        for (int a = 1; a + len <= 8; ++a) {
            const int b = a + len;
            pv[a] = ((x - r[i0 + b]) * pv[a] + (r[i0 + a] - x) * pv[a + 1]) * S.interp_rd(a, b);
        }
    return pv[1];
}

}  // namespace

void INTERP(const double* f, int nf, double& val, int l, int m) {
    val = neville8(f, nf, l, m, false);
}

double VFSPL(int l, int m) {
    const Mod_defspline_t& S = Mod_defspline;
    const double x = S.xspl(m, l);
    double rv = 0.0;
    if (x < Mod_RadMesh.r(1)) {
        // r v(r) = sum_j ser_v(j) r^(j-1)
        const FArray<double, 1>& sv = origin_series.ser_v;
        for (int jj = nser; jj >= 1; --jj) rv = rv * x + sv(jj);
    } else {
        // r v rather than v: near a point nucleus v goes as 1/r, which a polynomial in r
        // follows only to 43 h^8 relative (2e-9 on the default grid, the same in every
        // eigenvalue of the box); r v is smooth there.
        rv = neville8(Mod_RadMesh.v.data(), grid_param.npts, l, m, true);
    }
    return rv / x / solver_state.alpha;
}

void SETMAT(int n, int k, const double* t) {
    Mod_defspline_t& S = Mod_defspline;
    for (FArray<double, 2>* a : {&S.smat, &S.dmat, &S.r1mat, &S.vmat, &S.rmat}) a->fill(0.0);
    S.ivspl.fill(0);
    if (n > 0)
        S.ibi.fill(0);
    if (S.spl_ready != 1) {
        NameGuard g("setmat");
        WR_ERM(true, true, "spline initialization has not been performed");
        return;
    }
    // The cache tables hold k <= 15 points in each of k <= 15 intervals of at most 60 splines;
    // report the first index the loops below would take beyond them.
    if (k > kspl_max) {
        NameGuard g("setmat");
        WR_ERI(true, true, "indi", k * (k - 1) + 1, "index too large for 1st dimension of block sbi");
        return;
    }
    if (n > nspl_max) {
        NameGuard g("setmat");
        WR_ERI(true, true, "j", nspl_max + 1, "index too large for 2nd dimension of block sbi");
        return;
    }

    const double* tt = t - 1;
    // Every B-spline value and derivative at every quadrature point (one BSPLVD call gives the
    // k splines of an interval) and the potential there, each computed once.
    double work[kspl_max * kspl_max];
    double acoef[kspl_max * kspl_max];
    for (int l = k; l <= n; ++l) {
        const double h = tt[l + 1] - tt[l];
        if (h <= 0.0)
            continue;  // a multiple knot: the interval has no length
        for (int m = 1; m <= k; ++m) {
            const double x = tt[l] + h * S.xg(m);
            BSPLVD(t, k, x, l, acoef, work, 2);
            for (int sp = l - k + 1; sp <= l; ++sp) {
                const int row = k * (l - sp) + m;
                S.sbi(row, sp) = work[sp - l + k - 1];
                S.dsbi(row, sp) = work[sp - l + k - 1 + kspl_max];
                S.ibi(row, sp) = 1;
            }
            S.vspl(l, m) = VFSPL(l, m);
            S.ivspl(l, m) = 1;
        }
    }
    // Weights h w(m) and the factors x, 1/x, V of each point, contiguous in m.
    double hw[nspl_max + 1][kspl_max], xr[nspl_max + 1][kspl_max], xi[nspl_max + 1][kspl_max],
        vv[nspl_max + 1][kspl_max];
    for (int l = k; l <= n; ++l) {
        const double h = tt[l + 1] - tt[l];
        for (int m = 1; m <= k; ++m) {
            const double x = tt[l] + h * S.xg(m);
            hw[l][m - 1] = h * S.wg(m);
            xr[l][m - 1] = x;
            xi[l][m - 1] = h > 0.0 ? 1.0 / x : 0.0;
            vv[l][m - 1] = h > 0.0 ? S.vspl(l, m) : 0.0;
        }
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = i; j <= std::min(i + k - 1, n); ++j) {
            double as = 0.0, ad = 0.0, ar1 = 0.0, av = 0.0, ar = 0.0;
            for (int l = std::max(j, k); l <= std::min(i + k - 1, n); ++l) {
                if (tt[l + 1] - tt[l] <= 0.0)
                    continue;
                const double* bi = S.sbi.ptr(k * (l - i) + 1, i);
                const double* bj = S.sbi.ptr(k * (l - j) + 1, j);
                const double* dj = S.dsbi.ptr(k * (l - j) + 1, j);
                for (int m = 0; m < k; ++m) {
                    const double wbb = hw[l][m] * bi[m] * bj[m];
                    as += wbb;
                    ad += hw[l][m] * bi[m] * dj[m];
                    ar1 += wbb * xi[l][m];
                    av += wbb * vv[l][m];
                    ar += wbb * xr[l][m];
                }
            }
            S.smat(i, j) = as;
            if (i != j)
                S.dmat(i, j) = ad;
            S.r1mat(i, j) = ar1;
            S.vmat(i, j) = av;
            S.rmat(i, j) = ar;
        }
    }
    for (int i = 2; i <= n; ++i)
        for (int j = 1; j < i; ++j) {
            S.dmat(i, j) = -S.dmat(j, i);
            S.smat(i, j) = S.smat(j, i);
            S.r1mat(i, j) = S.r1mat(j, i);
            S.vmat(i, j) = S.vmat(j, i);
            S.rmat(i, j) = S.rmat(j, i);
        }
}

void PROSPL(const double* f, const double* fser, double g, int nf, double* b, const double* t,
            const double* r, int n, int k) {
    Mod_defspline_t& S = Mod_defspline;
    S.ivspl.fill(0);
    const double* tt = t - 1;
    const double r1 = r[0];
    // The 8-point interpolation needs 8 grid values; a shorter function (an orbital not loaded)
    // contributes only its origin series.
    const double rnf = nf >= 8 ? r[nf - 1] : -1.0;
    for (int i = 1; i <= n; ++i) {
        double bi = 0.0;
        for (int l = std::max(i, k); l <= std::min(i + k - 1, n); ++l) {
            const double h = tt[l + 1] - tt[l];
            if (h <= 0.0)
                continue;
            for (int m = 1; m <= k; ++m) {
                const double x = S.xspl(m, l);
                double F = 0.0;
                if (x < r1) {
                    double s = 0.0;
                    for (int jj = nser; jj >= 1; --jj) s = s * x + fser[jj - 1];
                    F = std::pow(x, g) * s;
                } else if (x > rnf) {
                    F = 0.0;
                } else if (S.ivspl(l, m) != 0) {
                    F = S.vspl(l, m);
                } else {
                    INTERP(f, nf, F, l, m);
                    S.vspl(l, m) = F;
                    S.ivspl(l, m) = 1;
                }
                bi += h * S.wg(m) * F * S.sbi(k * (l - i) + m, i);
            }
        }
        b[i - 1] = bi;
    }
}

}  // namespace krv
