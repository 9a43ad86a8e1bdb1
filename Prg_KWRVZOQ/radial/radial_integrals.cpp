// Radial integrals with the origin series, the general orbital integral and the overlap table.
#include "Prg_KWRVZOQ/radial/radial_integrals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/reversed_products.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_MathTRX/grid_calculus.h"

namespace krv {
namespace {

// Terms of the full product of two 10-term series (19 used, one spare zero).
constexpr int nser_full = 2 * nser;

// Coefficient m of the product of two series, formed from terms 1..m of both, so with nser-term
// arrays m must not go beyond nser.
inline double pc(const FArray<double, 1>& a, const FArray<double, 1>& b, int m) {
    return PC1111(a.data(), b.data(), m);
}

// VINT8P on `work` from point ja with the module grid and break index npnuc.
double integrate_work(double gam, int l, int ja, int jb, int b2) {
    // Takes its integrand from shared storage: the caller must fill work on ja..jb and set or
    // clear ser_work first. gam is the leading power of the product, without the factor r^l.
    return VINT8P(Mod_RadMesh.work, origin_series.ser_work, gam, l, ja, jb, grid_param.npnuc, b2,
                  Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.hmesh, nser);
}

// int_0^r(1) r^l f g dr of the product of two 10-term series, each term split as
// [fs(i) r1^(e/2)] [gs(m+1-i) r1^(e/2)] / e.
double series_product_integral(const FArray<double, 1>& fs, const FArray<double, 1>& gs,
                               double gamf, double gamg, int l) {
    const double r1 = Mod_RadMesh.r(1);
    double s = 0.0;
    for (int m = 1; m <= nser; ++m) {
        // Term m of the integrand goes as r^(e-1), which integrates to r1^e / e. With l = 0 and
        // gamf = gamg = 1 the first term is r^2, so e = 3.
        const double e = l + gamf + gamg + m;
        const double half = std::pow(r1, 0.5 * e);
        double t = 0.0;
        // Each coefficient is scaled before the two are multiplied. For r1 = 1e-6 and e = 60, r1^e
        // would underflow to zero, while half = 1e-180 is still representable and can be offset by
        // large coefficients.
        for (int i = 1; i <= m; ++i) t += (fs(i) * half) * (gs(m + 1 - i) * half);
        s += t / e;
    }
    return s;
}

}  // namespace

double SDIIN2(const FArray<double, 1>& p, const FArray<double, 1>& ps, const FArray<double, 1>& q,
              const FArray<double, 1>& qs, double gam, int n, int l, int b2) {
    FArray<double, 1>& work = Mod_RadMesh.work;
    FArray<double, 1>& sw = origin_series.ser_work;
    for (int i = 1; i <= n; ++i) work(i) = p(i) * p(i) + q(i) * q(i);
    for (int m = 1; m <= nser; ++m) sw(m) = pc(ps, ps, m) + pc(qs, qs, m);
    // P and Q both start at r^gam, so their squares start at r^(2 gam).
    return integrate_work(2.0 * gam, l, 1, n, b2);
}

double SDIIN4(const FArray<double, 1>& p1, const FArray<double, 1>& s1, const FArray<double, 1>& q1,
              const FArray<double, 1>& t1, const FArray<double, 1>& p2, const FArray<double, 1>& s2,
              const FArray<double, 1>& q2, const FArray<double, 1>& t2, double gam1, double gam2,
              int np1, int np2, int l, int b2) {
    FArray<double, 1>& work = Mod_RadMesh.work;
    FArray<double, 1>& sw = origin_series.ser_work;
    const int n = std::min(np1, np2);
    for (int i = 1; i <= n; ++i) work(i) = p1(i) * p2(i) + q1(i) * q2(i);
    for (int m = 1; m <= nser; ++m) sw(m) = pc(s1, s2, m) + pc(t1, t2, m);
    return integrate_work(gam1 + gam2, l, 1, n, b2);
}

double SDIIC2(const FArray<double, 1>& f, const FArray<double, 1>& fs, const FArray<double, 1>& g,
              const FArray<double, 1>& gs, double gamf, double gamg, int n, int l, int b2) {
    FArray<double, 1>& work = Mod_RadMesh.work;
    for (int i = 1; i <= n; ++i) work(i) = f(i) * g(i);
    // With a zero series the quadrature adds nothing below r(1); that interval comes from
    // series_product_integral and would otherwise be counted twice.
    origin_series.ser_work.fill(0.0);
    const double grid = integrate_work(gamf + gamg, l, 1, n, b2);
    return grid + series_product_integral(fs, gs, gamf, gamg, l);
}

double SDIPP2(const FArray<double, 1>& f, const FArray<double, 1>& fs, const FArray<double, 1>& g,
              const FArray<double, 1>& gs, double gamf, double gamg, int i1, int i2, int l, int b2) {
    FArray<double, 1>& work = Mod_RadMesh.work;
    for (int i = i1; i <= i2; ++i) work(i) = f(i) * g(i);
    // The interval below r(1) belongs to the integral only when it starts at point 1. This test
    // and the one after the quadrature must stay paired, so that the origin part is added exactly
    // once.
    if (i1 == 1) origin_series.ser_work.fill(0.0);
    double s = integrate_work(gamf + gamg, l, i1, i2, b2);
    if (i1 == 1) s += series_product_integral(fs, gs, gamf, gamg, l);
    return s;
}

void SDIIN4A(double& grid, double& series, const FArray<double, 1>& p1, const FArray<double, 1>& s1,
             const FArray<double, 1>& q1, const FArray<double, 1>& t1, const FArray<double, 1>& p2,
             const FArray<double, 1>& s2, const FArray<double, 1>& q2, const FArray<double, 1>& t2,
             double gam1, double gam2, int np1, int np2, int l, int b2) {
    // The four series padded with zeros to 20 terms, and their full product.
    std::array<double, nser_full> a1{}, b1{}, a2{}, b2s{}, c{};
    for (int m = 1; m <= nser; ++m) {
        a1[m - 1] = s1(m);
        b1[m - 1] = t1(m);
        a2[m - 1] = s2(m);
        b2s[m - 1] = t2(m);
    }
    // The zero padding lets m run past 10 without reading beyond the arrays: m = 12 pairs terms
    // 3..10 with each other and the rest with zeros, m = 19 is the product of the two last terms,
    // and m = 20 is zero.
    for (int m = 1; m <= nser_full; ++m)
        c[m - 1] = PC1111(a1.data(), a2.data(), m) + PC1111(b1.data(), b2s.data(), m);

    FArray<double, 1>& work = Mod_RadMesh.work;
    const int n = std::min(np1, np2);
    for (int i = 1; i <= n; ++i) work(i) = p1(i) * p2(i) + q1(i) * q2(i);
    origin_series.ser_work.fill(0.0);
    grid = integrate_work(gam1 + gam2, l, 1, n, b2);

    const double r1 = Mod_RadMesh.r(1);
    series = 0.0;
    for (int m = 1; m <= nser_full; ++m) {
        // Skips the spare term and any vanishing coefficient, so no power or division is done for
        // them.
        if (c[m - 1] == 0.0) continue;
        const double e = l + gam1 + gam2 + m;
        series += c[m - 1] * std::pow(r1, e) / e;
    }
}

// Modes from 4 up integrate data already on the mesh and load no orbital. Mode 3 loads into hp and
// hq because p and q hold the working solution. The other modes overwrite p, q and sq but not sp,
// so a potential left there can weight the new density.
double DSORDF(int i, int j, int k, int mode, double w) {
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;

    if (mode >= 4) {
        FArray<double, 1>& work = M.work;
        double gam = w;
        if (mode >= 5) {
            std::copy_n(M.sq.data(), std::max(j, 0), work.data());
            std::copy_n(S.ser_sq.data(), nser, S.ser_work.data());
        } else {
            for (int n = 1; n <= j; ++n) work(n) = M.p(n) * M.p(n) + M.q(n) * M.q(n);
            for (int m = 1; m <= nser; ++m) S.ser_work(m) = pc(S.ser_p, S.ser_p, m) + pc(S.ser_q, S.ser_q, m);
            // Here w is the power of p and q themselves, so the density starts at 2w; from mode 5
            // up w is already the power of the integrand.
            gam = 2.0 * w;
        }
        return integrate_work(gam, k, 1, j, 0);
    }

    int ni = 0, nj = 0;
    double gi = 0.0, gj = 0.0;
    if (mode == 3) {
        WAVRDF(M.hp, S.ser_hp, M.hq, S.ser_hq, ni, nj, gi, gj, i, j);
        // The shorter component is zeroed out to the longer one, so old scratch values cannot
        // enter the sum. With ni = 300 and nj = 280, hq(281..300) is cleared and all 300 points
        // are used; p and q must be valid that far too.
        if (nj < ni) std::fill(M.hq.data() + std::max(nj, 0), M.hq.data() + ni, 0.0);
        if (ni < nj) std::fill(M.hp.data() + std::max(ni, 0), M.hp.data() + nj, 0.0);
        const int n = std::max(ni, nj);
        return SDIIN4(M.p, S.ser_p, M.q, S.ser_q, M.hp, S.ser_hp, M.hq, S.ser_hq, w, gi, n, n, k, 0);
    }

    WAVRDF(M.p, S.ser_p, M.q, S.ser_q, ni, nj, gi, gj, i, j);
    // The point count of the shorter function limits every product formed below.
    const int n = std::min(ni, nj);
    const double gam = gi + gj;
    if (std::abs(mode) == 1) {
        if (i == j) {
            for (int r = 1; r <= n; ++r) M.sq(r) = M.p(r) * M.p(r) + M.q(r) * M.q(r);
            for (int m = 1; m <= nser; ++m) S.ser_sq(m) = pc(S.ser_p, S.ser_p, m) + pc(S.ser_q, S.ser_q, m);
        } else {
            int nj2 = 0, ni2 = 0;
            double gj2 = 0.0, gi2 = 0.0;
            // The first load gave P_i and Q_j; swapping the indices supplies the missing P_j in hp
            // and Q_i in hq. For i = j the first load already holds both components.
            WAVRDF(M.hp, S.ser_hp, M.hq, S.ser_hq, nj2, ni2, gj2, gi2, j, i);
            for (int r = 1; r <= n; ++r) M.sq(r) = M.p(r) * M.hp(r) + M.q(r) * M.hq(r);
            for (int m = 1; m <= nser; ++m) S.ser_sq(m) = pc(S.ser_p, S.ser_hp, m) + pc(S.ser_q, S.ser_hq, m);
        }
    } else {
        for (int r = 1; r <= n; ++r) M.sq(r) = M.p(r) * M.q(r);
        for (int m = 1; m <= nser; ++m) S.ser_sq(m) = pc(S.ser_p, S.ser_q, m);
    }
    if (mode > 0)
        return VINT8P(M.sq, S.ser_sq, gam, k, 1, n, grid_param.npnuc, 0, M.r, M.drt,
                      grid_param.hmesh, nser);
    // SDIIC2 uses only the sum of the two powers, so passing gam beside sp and w beside sq does no
    // harm. With k = -1, w = 1 and gam = 2 the integrand starts at r^2 and the first origin term
    // is r(1)^3 / 3 times its coefficient.
    return SDIIC2(M.sp, S.ser_sp, M.sq, S.ser_sq, gam, w, n, k, 0);
}

// Visits each pair once with j < i, leaving out the norms, and collects two results per printed
// line. The DSORDF calls overwrite p, q, hp, hq, sq and their series, so no working solution may
// be needed afterwards.
void OVERDF() {
    constexpr int pairs_per_line = 2;
    struct Pending {
        std::string li, lj;
        double overlap = 0.0;
    };
    std::array<Pending, pairs_per_line> pend;
    int npend = 0;
    bool first = true;
    const Mod_deforbit_t& D = Mod_deforbit;

    // Prints the waiting entries and empties the buffer. The heading appears before the first line
    // and again whenever prt_ener is set, a flag read only after WR_TITL has run.
    auto flush = [&]() {
        WR_TITL(false);
        if (first || listing_state.prt_ener) {
            fio::write_line(io_units.iout, "");
            fio::write_line(io_units.iout, "");
            fio::write_line(io_units.iout, fmt::X(32) + "Overlap integrals");
            first = false;
        }
        std::string line;
        for (int m = 0; m < npend; ++m)
            line += fmt::X(2) + fmt::A(pend[m].li, 8) + ";" + fmt::A(pend[m].lj, 8) +
                    fmt::PD(pend[m].overlap, 15, 7);
        fio::write_line(io_units.iout, line);
        npend = 0;
    };

    WR_TITL(false);
    for (int i = 2; i <= D.norb; ++i) {
        for (int j = 1; j < i; ++j) {
            const jjqnum_rec& a = D.jjqnum(i);
            const jjqnum_rec& b = D.jjqnum(j);
            // Orbitals of different kappa are already orthogonal through their angular parts, so
            // their radial overlap is not tabulated.
            if (a.kappa != b.kappa || a.kind != b.kind) continue;
            pend[npend].li = D.laborb_jj(i);
            pend[npend].lj = D.laborb_jj(j);
            pend[npend].overlap = DSORDF(i, j, 0, 1, 0.0);
            // The count must return to zero at two entries, since pend has no third slot.
            if (++npend == pairs_per_line) flush();
        }
    }
    // An odd number of pairs leaves one entry waiting: three pairs give a full line and then a
    // line with a single overlap.
    if (npend > 0) flush();
}

}  // namespace krv
