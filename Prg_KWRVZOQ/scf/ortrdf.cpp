// Schmidt orthogonalisation of the orbital store.
#include "Prg_KWRVZOQ/scf/ortrdf.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/reversed_products.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_MathTRX/grid_calculus.h"

namespace krv {

namespace {

bool same_symmetry(const jjqnum_rec& a, const jjqnum_rec& b) {
    // The product is positive only for principal numbers of equal sign, so an orbital with n = 0
    // matches nothing. It is formed in long to keep it from overflowing.
    return a.kappa == b.kappa && a.dif == b.dif &&
           static_cast<long>(a.n) * static_cast<long>(b.n) > 0;
}

std::string overlap_line(int a, int b, double s) {
    return " <" + Mod_deforbit.laborb_jj(a) + "|" + Mod_deforbit.laborb_jj(b) + "> " +
           fmt::PD(s, 14, 7);
}

// Orbital i against the candidates cand (sorted by |n|), result stored.
void orthogonalise(int i, const std::vector<int>& cand, bool renorm, int idebug) {
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    int np_i = 0, np_j = 0;
    double g_i = 0.0, g_j = 0.0;
    // Orbital i stays in p, q and their series through all the projections, while each candidate
    // is loaded in turn into hp and hq.
    WA1RDF(M.p, S.ser_p, M.q, S.ser_q, np_i, g_i, i);
    for (const int j : cand) {
        WA1RDF(M.hp, S.ser_hp, M.hq, S.ser_hq, np_j, g_j, j);
        const int l = std::min(np_i, np_j);
        for (int k = 1; k <= l; ++k) M.work(k) = M.hp(k) * M.p(k) + M.hq(k) * M.q(k);
        for (int k = 1; k <= nser; ++k)
            S.ser_work(k) = PC1111(S.ser_p.data(), S.ser_hp.data(), k) +
                            PC1111(S.ser_q.data(), S.ser_hq.data(), k);
        // The overlap is used below without dividing by the norm of j, so the candidates must
        // already be normalised.
        const double s = VINT8P(M.work, S.ser_work, g_i + g_j, 0, 1, l, grid_param.npnuc, 0, M.r,
                                M.drt, grid_param.hmesh, nser);
        if (idebug != 0) listing(overlap_line(i, j, s));
        // The subtraction covers the full extent of j, which may reach beyond that of i. The
        // extent of i then grows to match: 300 and 340 points give 340.
        for (int k = 1; k <= np_j; ++k) {
            M.p(k) -= s * M.hp(k);
            M.q(k) -= s * M.hq(k);
        }
        // Subtracting coefficient by coefficient needs the same origin power in both series; the
        // candidates have the kappa of i, and g_i is kept for the result.
        for (int k = 1; k <= nser; ++k) {
            S.ser_p(k) -= s * S.ser_hp(k);
            S.ser_q(k) -= s * S.ser_hq(k);
        }
        np_i = std::max(np_i, np_j);
    }
    if (renorm) {
        const double norm = SDIIN2(M.p, S.ser_p, M.q, S.ser_q, g_i, np_i, 0, 0);
        if (idebug != 0) listing(overlap_line(i, i, norm));
        // Removing an overlap s lowers the norm by s squared: s = 0.1 leaves 0.99 of a unit norm,
        // and f is about 1.005. The norm must be positive, so i may not be a pure combination of
        // its candidates.
        const double f = 1.0 / std::sqrt(norm);
        for (int k = 1; k <= np_i; ++k) {
            M.p(k) *= f;
            M.q(k) *= f;
        }
        for (int k = 1; k <= nser; ++k) {
            S.ser_p(k) *= f;
            S.ser_q(k) *= f;
        }
    }
    // The store changes only here, after the last projection. In a pass over all orbitals, later
    // ones therefore see this result.
    STWRDF(M.p, S.ser_p, M.q, S.ser_q, np_i, np_i, i, i);
}

}  // namespace

// Selects and sorts the candidates of each orbital, then leaves projection and storage to
// orthogonalise.
void ORTRDF(int i0, bool renorm) {
    int idebug = 0;
    NameGuard guard("ortrdf", idebug);
    const int norb = Mod_deforbit.norb;
    const FArray<jjqnum_rec, 1>& q = Mod_deforbit.jjqnum;
    // The candidate list: orbital index and |n|, two integers per candidate.
    FArray<int, 2> list(2, std::max(norb, 1));
    if (idebug != 0) {
        listing("");
        listing(" ******** Begin writing overlap integrals in ortrdf");
    }
    const int first = i0 >= 1 ? i0 : 1;
    const int last = i0 >= 1 ? i0 : norb;
    std::vector<int> cand;
    for (int i = first; i <= last; ++i) {
        int nc = 0;
        for (int j = 1; j <= norb; ++j) {
            if (j == i || !same_symmetry(q(i), q(j))) continue;
            // In a full pass the strict comparison puts each pair on the orbital with the larger
            // |n| and leaves equal |n| alone. With a single orbital requested, the larger |n| are
            // candidates too.
            if (i0 < 1 && std::abs(q(j).n) >= std::abs(q(i).n)) continue;
            ++nc;
            list(1, nc) = j;
            list(2, nc) = std::abs(q(j).n);
        }
        // An exchange sort on |n| that moves the orbital index along with its key; lists of 0 or 1
        // entries pass through unchanged.
        for (int a = 1; a < nc; ++a)
            for (int b = a + 1; b <= nc; ++b)
                if (list(2, b) < list(2, a)) {
                    std::swap(list(1, a), list(1, b));
                    std::swap(list(2, a), list(2, b));
                }
        // Skipping here also avoids renormalising an orbital from which nothing was removed.
        if (nc == 0) continue;
        cand.assign(static_cast<std::size_t>(nc), 0);
        for (int a = 1; a <= nc; ++a) cand[static_cast<std::size_t>(a - 1)] = list(1, a);
        orthogonalise(i, cand, renorm, idebug);
    }
    if (idebug != 0) listing(" ******** End writing overlap integrals in ortrdf");
}

}  // namespace krv
