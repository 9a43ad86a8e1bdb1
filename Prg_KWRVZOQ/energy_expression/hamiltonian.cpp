// Hamiltonian matrix of the level in the CSF basis: configuration-average diagonal, the
// entries of the energy expression, diagonalisation and the choice of the followed level.
#include "Prg_KWRVZOQ/energy_expression/hamiltonian.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_MathTRX/egvqrm.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

// Coefficients at or below this size count as zero, which spares the radial integral they would
// multiply.
constexpr double kTiny = 1.0e-40;
constexpr double kRatioLine = 1.0e10;  // eigenvalue spread that is reported

EigenSolverFn g_solver = nullptr;

const jjqnum_rec& orb(int i) { return Mod_deforbit.jjqnum(i); }
// Only the lowest bit of avoid_cfg decides; the other bits are ignored here.
bool excluded(int c) { return (Mod_CfgList.avoid_cfg(c) & 1) != 0; }

// The CSFs taking part: their numbers (compact order) and the occupations of orbital o in them.
struct Compact {
    std::vector<int> csf;   // csf[p - 1]: CSF of compact row p
    std::vector<int> map;   // map[c]: compact row of CSF c, 0 when excluded
    int n = 0;
};

// Excluded CSFs are skipped while the others keep their order, so a row number never exceeds its
// CSF number; the in-place renumbering at the end of HDIDIA depends on that. With nconf = 4 and
// CSF 2 excluded, csf = {1, 3, 4} and map(1..4) = 1, 0, 2, 3. map has one extra element so that
// CSF numbers index it directly.
Compact compact_numbering(int nconf) {
    Compact m;
    m.map.assign(static_cast<std::size_t>(nconf) + 1, 0);
    for (int c = 1; c <= nconf; ++c) {
        if (excluded(c)) continue;
        m.csf.push_back(c);
        m.map[static_cast<std::size_t>(c)] = ++m.n;
    }
    return m;
}

// Average energy of every CSF taking part, into eig(1..n).
void average_diagonal(const Compact& m, double sc, double sb, bool lmag, bool lret) {
    FArray<double, 1>& E = Mod_JEigen.eig;
    const int norb = Mod_deforbit.norb;
    const FArray<int16_t, 2>& q = Mod_CfgList.norcon;
    // E(p) += f(q_i, q_j) x for every compact row p.
    auto add = [&](int i, int j, double x, auto f) {
        if (x == 0.0) return;
        for (int p = 1; p <= m.n; ++p) {
            const int c = m.csf[static_cast<std::size_t>(p - 1)];
            const double qi = q(i, c), qj = q(j, c);
            // A CSF that lacks either orbital gets nothing from the pair.
            if (qi != 0.0 && qj != 0.0) E(p) += f(qi, qj) * x;
        }
    };
    auto once = [](double qi, double) { return qi; };
    auto pair = [](double qi, double qj) { return qi * qj; };
    auto self = [](double qi, double) { return qi * (qi - 1.0); };

    for (int i = 1; i <= norb; ++i) {
        add(i, i, AMORDF(i, i), once);
        // The factor 0.5 turns q(q-1) into the number of particle pairs in the subshell: q = 4
        // gives 0.5 * 12 = 6 times F0.
        add(i, i, 0.5 * RKIRDF(i, i, i, i, 0), self);
    }
    for (int i = 2; i <= norb; ++i) {
        // Called for its side effect: it sets up the Y^0 function of the pair (i, i), which the
        // calls with a zero first pair below use again for each j. No other RKIRDF call may come
        // between them, or the integrals would belong to another first pair.
        RKIRDF(i, i, 0, 0, 0);
        for (int j = 1; j < i; ++j) add(i, j, RKIRDF(0, 0, j, j, 0), pair);
    }
    for (int i = 1; i <= norb; ++i) {
        // Exchange averages, j = i included. Only orbitals of the same kind exchange.
        for (int j = 1; j <= i; ++j) {
            if (orb(i).kind != orb(j).kind) continue;
            const int kmax = (orb(i).jj2 + orb(j).jj2) / 2;
            int kmin = 2;
            double f = sc;
            if (i == j) {
                // Within a subshell k starts at 2, because the k = 0 part is already in the F0
                // term above, and sc is not applied. For jj2 = 3, f = 4/6 and only k = 2 occurs; a
                // full subshell, q = 4, then gives 12 * 4/6 = 8 times -w*w*F2. For jj2 = 1, kmax
                // is 1 and the loop is empty.
                f = (orb(i).jj2 + 1.0) / (2.0 * orb(i).jj2);
            } else {
                kmin = std::abs(orb(i).jj2 - orb(j).jj2) / 2;
                // Keeps l_i + l_j + k even; the step of 2 below then preserves the parity. For
                // kappa -1 and 1, both with jj2 = 1, kmin goes from 0 to 1. For kappa -1 and -2,
                // jj2 = 1 and 3, kmin is already 1.
                if (orb(i).kappa * orb(j).kappa < 0) ++kmin;
            }
            for (int k = kmin; k <= kmax; k += 2) {
                // The angular momenta are passed doubled, hence 2 * k beside the jj2 values.
                const double w = CWIG3J(orb(i).jj2, 2 * k, orb(j).jj2, orb(i).spin, 0, 2);
                const double x = -w * w * f * RKIRDF(i, j, i, j, k);
                if (i == j)
                    add(i, i, x, self);
                else
                    add(i, j, x, pair);
            }
        }
    }
    if (!lmag) return;
    for (int i = 1; i <= norb; ++i) {
        if (orb(i).spin != 1) continue;
        const double f = (orb(i).jj2 + 1.0) / (2.0 * orb(i).jj2);
        // Same-subshell magnetic average: odd k only, up to jj2, weighted with the same f as the
        // exchange average.
        for (int k = 1; k <= orb(i).jj2; k += 2) {
            double c[3], d[3];
            BTMRDF(i, i, k, c, d);
            const double x = RKIMAG(i, i, i, i, k, 1) * f;
            add(i, i, (c[0] + c[1] + c[2]) * x * sb, self);
        }
    }
    for (int i = 2; i <= norb; ++i) {
        for (int j = 1; j < i; ++j) {
            if (orb(i).kind != orb(j).kind) continue;
            int kmin = 0, kmax = 0;
            ACKMAK(i, j, kmin, kmax);
            for (int k = kmin; k <= kmax; k += 2) {
                double c[3], d[3];
                BTMRDF(i, j, k, c, d);
                const double x1 = std::fabs(c[0]) > kTiny ? RKIMAG(j, i, j, i, k, 1) : 0.0;
                const double x2 = std::fabs(c[1]) > kTiny ? RKIMAG(j, i, i, j, k, 1) : 0.0;
                const double x3 = std::fabs(c[2]) > kTiny ? RKIMAG(i, j, i, j, k, 1) : 0.0;
                double e[3];
                // The retardation coefficients d go with the same three integrals as c, so with
                // lret they are simply added. The integrals above are selected on c alone.
                for (int r = 0; r < 3; ++r) e[r] = lret ? c[r] + d[r] : c[r];
                add(i, j, (e[0] * x1 + e[1] * x2 + e[2] * x3) * sb, pair);
            }
            if (!lret) continue;
            int rmin = std::abs(orb(i).jj2 - orb(j).jj2) / 2;
            // Raises rmin when needed so that l_i + l_j + k is even for each k of the loop.
            if ((orb(i).l + orb(j).l + rmin) % 2 != 0) ++rmin;
            const int rmax = (orb(i).jj2 + orb(j).jj2) / 2;
            for (int k = rmin; k <= rmax; k += 2) {
                double r[4];
                BTRRDF(j, i, k, r);
                const double h = k + 0.5;
                // Retardation integral of order k: (2k + 1)/2 times the difference between the
                // integrals of orders k + 1 and k - 1. For k = 2 this is 2.5 * (R(3) - R(1)).
                auto D = [&](int a, int b, int cc, int dd) {
                    return h * (RKIMAG(a, b, cc, dd, k + 1, -1) - RKIMAG(a, b, cc, dd, k - 1, -1));
                };
                const double y1 = std::fabs(r[0]) > kTiny ? D(j, i, i, j) : 0.0;
                const double y2 = std::fabs(r[1]) > kTiny ? D(i, j, j, i) : 0.0;
                const double y3 = std::fabs(r[2]) > kTiny ? D(i, j, i, j) : 0.0;
                const double y4 = std::fabs(r[3]) > kTiny ? D(j, i, j, i) : 0.0;
                add(i, j, (r[0] * y1 + r[1] * y2 + r[2] * y3 + r[3] * y4) * sb, pair);
            }
        }
    }
}

// Slater integrals of consecutive entries: the value of an unchanged key is kept, and the Y^k
// function of an unchanged first pair is used again.
struct SlaterCache {
    // -1 matches no orbital number, so the first request is always computed.
    int key[5] = {-1, -1, -1, -1, -1};
    double x = 0.0;
    int ya = -1, yb = -1, yk = -1;
    // Three levels of reuse: the same full key returns x, the same first pair and k redo only the
    // second half through a zero first pair, and anything else starts afresh. The second case
    // relies on the Y^k function still held by RKIRDF, so no other RKIRDF call may come between
    // two calls of get. The gain depends on entries with equal integrals standing together.
    double get(int a, int b, int c, int d, int k) {
        if (key[0] == k && key[1] == a && key[2] == b && key[3] == c && key[4] == d) return x;
        key[0] = k; key[1] = a; key[2] = b; key[3] = c; key[4] = d;
        if (ya == a && yb == b && yk == k) {
            x = RKIRDF(0, 0, c, d, k);
        } else {
            x = RKIRDF(a, b, c, d, k);
            ya = a; yb = b; yk = k;
        }
        return x;
    }
};

// The entries of the energy expression, added to the upper triangle of hh.
void expression_entries(const Compact& m, double sc, double sb, bool lmag, bool lret) {
    FArray<double, 2>& hh = Mod_JEigen.hh;
    const FArray<cofcoul_rec, 1>& cc = Mod_CofAng.cofcoul;
    const cofang_counts_t& n = cofang_counts;
    // Full coefficient t times x: t x on the diagonal, t x / 2 off it.
    auto put = [&](int ci, int cj, double tx) {
        // Works on compact rows; min and max below keep the element in the upper triangle
        // whichever way round the entry names its CSFs.
        const int I = m.map[static_cast<std::size_t>(ci)], J = m.map[static_cast<std::size_t>(cj)];
        if (I == 0 || J == 0) return;
        if (I == J)
            hh(I, I) += tx;
        else
            hh(std::min(I, J), std::max(I, J)) += 0.5 * tx;
    };
    SlaterCache y;
    for (int e = 1; e <= n.nb_fk; ++e) {
        const cofcoul_rec& r = cc(e);
        if (m.map[static_cast<std::size_t>(r.icsf)] == 0 || m.map[static_cast<std::size_t>(r.jcsf)] == 0) continue;
        put(r.icsf, r.jcsf, r.coef * y.get(r.o1, r.o1, r.o2, r.o2, r.k));
    }
    for (int e = n.nb_fk + 1; e <= n.nb_fkgk; ++e) {
        const cofcoul_rec& r = cc(e);
        if (m.map[static_cast<std::size_t>(r.icsf)] == 0 || m.map[static_cast<std::size_t>(r.jcsf)] == 0) continue;
        put(r.icsf, r.jcsf, r.coef * y.get(r.o1, r.o2, r.o1, r.o2, r.k) * sc);
    }
    for (int p = 1; p <= n.nb_rk; ++p) {
        const cofcoul_rec& r = cc(n.nb_fkgk + p);
        if (m.map[static_cast<std::size_t>(r.icsf)] == 0 || m.map[static_cast<std::size_t>(r.jcsf)] == 0) continue;
        // CRKHDF and the similar calls below deliver half of the full coefficient that put
        // expects, hence the 2.0. With h = 0.3 and an integral of 2, a diagonal element gains 1.2
        // and an off-diagonal one 0.6. p counts within the R block, whereas cc needs the offset
        // nb_fkgk.
        double h = 0.0;
        int o1 = -1, o2 = 0, o3 = 0, o4 = 0, k = 0, pos = p;
        CRKHDF(h, o1, o2, o3, o4, k, pos);
        put(r.icsf, r.jcsf, 2.0 * h * y.get(o1, o2, o3, o4, k) * sc);
    }
    // Orbital pair of the last one-electron integral; a run of entries with the same pair calls
    // AMORDF once.
    int last_oei[2] = {-1, -1};
    double x_oei = 0.0;
    for (int p = 1; p <= n.nb_cofoei; ++p) {
        const cofcoul_rec& r = cc(n.nb_twoel + p);
        if (m.map[static_cast<std::size_t>(r.icsf)] == 0 || m.map[static_cast<std::size_t>(r.jcsf)] == 0) continue;
        double h = 0.0;
        int o1 = -1, o2 = 0, pos = p;
        COEHDF(h, o1, o2, pos);
        if (o1 != last_oei[0] || o2 != last_oei[1]) {
            x_oei = AMORDF(o1, o2);
            last_oei[0] = o1;
            last_oei[1] = o2;
        }
        put(r.icsf, r.jcsf, 2.0 * h * x_oei * sc);
    }
    if (!lmag) return;
    int key[5] = {-1, -1, -1, -1, -1};
    double x = 0.0;
    // Tells whether the key equals that of the previous call and stores the new one in either
    // case. The caller must therefore refresh x whenever it returns false.
    auto same = [&](int k, int a, int b, int c, int d) {
        const bool s = key[0] == k && key[1] == a && key[2] == b && key[3] == c && key[4] == d;
        key[0] = k; key[1] = a; key[2] = b; key[3] = c; key[4] = d;
        return s;
    };
    for (int p = 1; p <= n.nbmag_st; ++p) {
        const cofbreit_rec& r = Mod_CofAng.cofbreit(p);
        if (m.map[static_cast<std::size_t>(r.icsf)] == 0 || m.map[static_cast<std::size_t>(r.jcsf)] == 0) continue;
        double h1 = 0.0, h2 = 0.0;
        int a = -1, b = 0, c = 0, d = 0, k = 0, pos = p, slot = 0;
        CRKBRE(h1, h2, a, b, c, d, k, pos, slot);
        if (!same(k, a, b, c, d)) x = RKIMAG(a, b, c, d, k, 1) * sb;
        // Both coefficients multiply the same integral; x already contains sb.
        const double v = h1 * x + (lret ? h2 * x : 0.0);
        put(r.icsf, r.jcsf, 2.0 * v);
    }
    if (!lret) return;
    // x now holds a magnetic integral. Without this reset, a first retardation entry with the key
    // of the last magnetic one would take that value for its own.
    key[0] = -1;
    for (int p = 1; p <= n.nb_cofret; ++p) {
        const cofcoul_rec& r = Mod_CofAng.cofret(p);
        if (m.map[static_cast<std::size_t>(r.icsf)] == 0 || m.map[static_cast<std::size_t>(r.jcsf)] == 0) continue;
        double h = 0.0;
        int a = -1, b = 0, c = 0, d = 0, k = 0, pos = p, slot = 0;
        CRKRET(h, a, b, c, d, k, pos, slot);
        // The k stored with an entry is one below the order used in average_diagonal, so the
        // factor reads (2k + 3)/2 and the orders are k + 2 and k. A stored k = 1 gives 2.5 * (R(3)
        // - R(1)), the same as order 2 there.
        if (!same(k, a, b, c, d))
            x = (2.0 * k + 3.0) / 2.0 * (RKIMAG(a, b, c, d, k + 2, -1) - RKIMAG(a, b, c, d, k, -1)) * sb;
        put(r.icsf, r.jcsf, 2.0 * h * x);
    }
}

void print_matrix(int n) {
    const FArray<double, 2>& hh = Mod_JEigen.hh;
    listing("");
    listing(" ********* Matrix in hdidia before diagonalization");
    for (int i = 1; i <= n; ++i) {
        std::vector<std::string> items;
        for (int j = 1; j <= n; ++j) items.push_back(fmt::ES(hh(i, j), 17, 9));
        for (const std::string& l : fmt::per_line(items, 5)) listing(l);
    }
}

// Needs n >= 1, since it starts from hh(1, 1). The indices reported are compact rows, not CSF
// numbers; among equal values the first in column order is reported.
void extreme_elements(int n) {
    const FArray<double, 2>& hh = Mod_JEigen.hh;
    double vmax = hh(1, 1), vmin = hh(1, 1);
    int imax = 1, jmax = 1, imin = 1, jmin = 1;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const double v = hh(i, j);
            if (v > vmax) {
                vmax = v;
                imax = i;
                jmax = j;
            }
            if (v < vmin) {
                vmin = v;
                imin = i;
                jmin = j;
            }
        }
    listing("");
    listing({" Maximum element in Hamiltonian Matrix:", fmt::ES(vmax, 21, 13), " at index", fmt::I(imax, 5), fmt::I(jmax, 5)});
    listing({" Minimum element in Hamiltonian Matrix:", fmt::ES(vmin, 21, 13), " at index", fmt::I(imin, 5), fmt::I(jmin, 5)});
    listing("");
}

// Declared noreturn because select_level indexes with the rejected value right after the call.
[[noreturn]] void beyond_matrix(int neigv, int n) {
    WR_ERI2(true, true, "neigv", neigv, "n", n, " Followed eigenvector is beyond the CSFs of the Hamiltonian matrix");
    stop_run(kExitFatal);  // not reached: the report ends the run or the pass
}

// Must run after the diagonalisation and before HDIDIA spreads the rows back over the CSFs, since
// it reads hh by compact row. An empty matrix ends in beyond_matrix on each of the three paths.
int select_level(const Compact& m, int nconf) {
    const FArray<double, 2>& hh = Mod_JEigen.hh;
    const FArray<double, 1>& eig = Mod_JEigen.eig;
    const int neigv = Mod_ConfigParam.neigv;
    const int nsel = Mod_ConfigParam.nb_neigvsel;
    const int n = m.n;
    if (nsel > 0) {
        // Weight of every eigenvector on the labelled LSJ states.
        const FArray<double, 2>& t = Mod_JEigen.hjjls;
        std::vector<double> W(static_cast<std::size_t>(n) + 1, 0.0);
        for (int e = 1; e <= n; ++e) {
            double w = 0.0;
            for (int s = 1; s <= nsel; ++s) {
                const int r = Mod_LevLoop.neigvsel_ind(s);
                double v = 0.0;
                // Overlap of eigenvector e with labelled state r. t is indexed by CSF and hh by
                // compact row, so csf translates between them.
                for (int p = 1; p <= n; ++p) v += t(m.csf[static_cast<std::size_t>(p - 1)], r) * hh(p, e);
                w += v * v;
            }
            W[static_cast<std::size_t>(e)] = w;
        }
        std::vector<int> order(static_cast<std::size_t>(n) + 1);
        for (int e = 1; e <= n; ++e) order[static_cast<std::size_t>(e)] = e;
        // Selection sort by decreasing weight, a later position winning on equal values.
        for (int a = 1; a < n; ++a) {
            int best = a;
            for (int b = a + 1; b <= n; ++b)
                if (W[static_cast<std::size_t>(order[static_cast<std::size_t>(b)])] >= W[static_cast<std::size_t>(order[static_cast<std::size_t>(best)])]) best = b;
            std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(best)]);
        }
        // Reorders the leading candidates by increasing eigenvalue. With n = 4, nsel = 2 and
        // weights 0.1, 0.9, 0.2, 0.8, the first sort puts eigenvectors 2 and 4 in front; if eig(2)
        // < eig(4), neigv = 1 selects 2 and neigv = 2 selects 4.
        const int take = std::min(nsel, n);
        for (int a = 1; a < take; ++a) {
            int best = a;
            for (int b = a + 1; b <= take; ++b)
                if (eig(order[static_cast<std::size_t>(b)]) <= eig(order[static_cast<std::size_t>(best)])) best = b;
            std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(best)]);
        }
        // With a label, neigv counts only among the candidates taken, so zero and negative values
        // are rejected here too.
        if (neigv < 1 || neigv > take) beyond_matrix(neigv, n);
        return order[static_cast<std::size_t>(neigv)];
    }
    if (neigv > 0) {
        if (neigv > n) beyond_matrix(neigv, n);
        return neigv;
    }
    const int c = std::abs(neigv);
    // neigv = 0 also arrives here and gets row 0, which is fatal like an excluded or out-of-range
    // CSF.
    const int row = c >= 1 && c <= nconf ? m.map[static_cast<std::size_t>(c)] : 0;
    if (row == 0) beyond_matrix(neigv, n);
    int isel = std::abs(neigv);
    double best = 0.0;
    for (int e = 1; e <= n; ++e) {
        const double v = hh(row, e) * hh(row, e);
        // On equal weights the later eigenvector wins, the one with the higher or equal
        // eigenvalue.
        if (v >= best) {
            best = v;
            isel = e;
        }
    }
    return isel;
}

}  // namespace

void set_hdidia_eigensolver(EigenSolverFn fn) { g_solver = fn; }

void HDIDIA(bool divide, int iprint, double sc, double sb, bool lmag, bool lret, int& isel) {
    double t0 = 0.0;
    CPUSECON(t0);
    NameGuard guard("hdidia");
    const int nconf = Mod_ConfigParam.nconf;
    FArray<double, 2>& hh = Mod_JEigen.hh;
    FArray<double, 1>& eig = Mod_JEigen.eig;

    // Has to precede expression_entries, which reads the list coefficients as they stand.
    if (divide) SCF_LISTS_UNSCALE();
    const Compact m = compact_numbering(nconf);
    const int n = m.n;
    // eig first serves as the accumulator of the diagonal averages; the solver later overwrites it
    // with the eigenvalues.
    for (int c = 1; c <= nconf; ++c) eig(c) = 0.0;
    average_diagonal(m, sc, sb, lmag, lret);
    expression_entries(m, sc, sb, lmag, lret);
    // Joins the averages to the diagonal contributions that expression_entries has already put in
    // hh.
    for (int p = 1; p <= n; ++p) hh(p, p) += eig(p);

    if (iprint > 2) print_matrix(n);
    if (n > 0) extreme_elements(n);
    double t1 = 0.0;
    CPUSECON(t1);
    listing("");
    listing("");
    listing({" CPU Time for building Hamiltonian ", fmt::F(t1 - t0, 12, 3), " seconds"});

    int ierr = 0;
    // The compact matrix fills only the n by n corner of hh, so the solver needs the allocated
    // column length as leading dimension, not n.
    const int lda = static_cast<int>(hh.extent(1));
    if (n > 0) (g_solver ? g_solver : static_cast<EigenSolverFn>(&EGVQRM))(hh.data(), eig.data(), n, lda, ierr, 1);
    if (ierr != 0) WR_ERI(true, true, "k", ierr, "Error in EGVQRM diagonalization");

    if (n > 0) {
        double amin = std::fabs(eig(1)), amax = amin;
        for (int p = 2; p <= n; ++p) {
            amin = std::min(amin, std::fabs(eig(p)));
            amax = std::max(amax, std::fabs(eig(p)));
        }
        // Compares magnitudes by multiplication, so a zero eigenvalue causes no division and is
        // reported as long as another one is nonzero. With amin = 1e-6 the limit is 1e4.
        if (amax > kRatioLine * amin) {
            listing("");
            listing({" hdidia lower & higher eigenvalues", fmt::ES(amin, 17, 9), fmt::ES(amax, 17, 9)});
        }
    }

    isel = select_level(m, nconf);

    // With nothing excluded, compact rows and CSF numbers coincide and no move is needed.
    if (n < nconf) {
        for (int e = 1; e <= nconf; ++e)
            for (int c = nconf; c >= 1; --c) {
                // Runs from the last CSF down because rows move in place and p <= c: each source
                // row is read before it is overwritten. With CSF 2 of four excluded, row 3 goes to
                // 4, row 2 to 3, then row 2 becomes 0; going upwards would clear row 2 before CSF
                // 3 had read it.
                const int p = m.map[static_cast<std::size_t>(c)];
                hh(c, e) = p > 0 ? hh(p, e) : 0.0;
            }
        for (int c = n + 1; c <= nconf; ++c) eig(c) = 0.0;
    }

    double t2 = 0.0;
    CPUSECON(t2);
    listing("");
    listing("");
    listing({" CPU Time for diagonalizing Hamiltonian ", fmt::F(t2 - t1, 12, 3), " seconds"});
}

}  // namespace krv
