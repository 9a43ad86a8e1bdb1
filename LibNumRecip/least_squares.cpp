// General linear least squares by the normal equations.
#include <utility>
#include <vector>

#include "LibNumRecip/numrecip.h"
#include "LibNumRecip/work_alloc.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/array_view.h"

namespace krv {

void LFIT(const double* xp, const double* yp, const double* sigp, int ndat, double* ap,
          const int* iap, int ma, double* covarp, int npc, double& chisq, LfitBasis funcs) {
    Vec1<const double> x(xp, ndat), y(yp, ndat), sig(sigp, ndat);
    Vec1<double> a(ap, ma);
    Vec1<const int> ia(iap, ma);
    Mat1<double> covar(covarp, npc, npc);
    chisq = 0.0;

    int mfit = 0;
    for (int j = 1; j <= ma; ++j)
        if (ia(j) != 0) ++mfit;
    if (mfit == 0) {
        NameGuard guard("lfit");
        WR_ERI(true, true, "mfit", mfit, " No parameters to be fitted");
        return;
    }
    std::vector<double> afuncw, betaw;
    alloc_work(afuncw, ma, "lfit", "afunc & beta");
    alloc_work(betaw, ma, "lfit", "afunc & beta");
    Vec1<double> afunc(afuncw.data(), ma), beta(betaw.data(), ma);

    for (int j = 1; j <= mfit; ++j)
        for (int k = 1; k <= mfit; ++k) covar(j, k) = 0.0;

    // Normal equations sum_i w_i f_j f_k a_k = sum_i w_i f_j (y_i - fixed part), w_i = 1/sig_i^2,
    // over the free parameters only (lower triangle first).
    for (int i = 1; i <= ndat; ++i) {
        funcs(x(i), afuncw.data(), ma);
        double ym = y(i);
        if (mfit < ma) {
            for (int j = 1; j <= ma; ++j)
                if (ia(j) == 0) ym -= a(j) * afunc(j);
        }
        const double sig2i = 1.0 / (sig(i) * sig(i));
        int jf = 0;
        for (int l = 1; l <= ma; ++l) {
            if (ia(l) == 0) continue;
            ++jf;
            const double wt = afunc(l) * sig2i;
            int kf = 0;
            for (int m = 1; m <= l; ++m) {
                if (ia(m) == 0) continue;
                ++kf;
                covar(jf, kf) += wt * afunc(m);
            }
            beta(jf) += ym * wt;
        }
    }
    for (int j = 2; j <= mfit; ++j)
        for (int k = 1; k < j; ++k) covar(k, j) = covar(j, k);

    // beta is the single right-hand column; GAUSSJ touches only its first mfit rows.
    GAUSSJ(covarp, mfit, npc, betaw.data(), 1, 1);
    int jf = 0;
    for (int l = 1; l <= ma; ++l)
        if (ia(l) != 0) a(l) = beta(++jf);

    for (int i = 1; i <= ndat; ++i) {
        funcs(x(i), afuncw.data(), ma);
        double sum = 0.0;
        for (int j = 1; j <= ma; ++j) sum += a(j) * afunc(j);
        const double r = (y(i) - sum) / sig(i);
        chisq += r * r;
    }
    COVSRT(covarp, npc, ma, iap, mfit);
}

void COVSRT(double* covarp, int npc, int ma, const int* iap, int mfit) {
    Mat1<double> covar(covarp, npc, npc);
    Vec1<const int> ia(iap, ma);
    for (int i = mfit + 1; i <= ma; ++i)
        for (int j = 1; j <= i; ++j) covar(i, j) = covar(j, i) = 0.0;
    // Move the compressed rows and columns of the free parameters to their own positions,
    // last first, so that no entry is overwritten before it is moved.
    int k = mfit;
    for (int j = ma; j >= 1; --j) {
        if (ia(j) == 0) continue;
        for (int i = 1; i <= ma; ++i) std::swap(covar(i, k), covar(i, j));
        for (int i = 1; i <= ma; ++i) std::swap(covar(k, i), covar(j, i));
        --k;
    }
}

}  // namespace krv
