// jj-to-LSJ transformation of the level and its level labels.
#include "Prg_KWRVZOQ/configurations/lsj_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/small_utils.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_MathTRX/egvqrm.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

// Finds the LSJ states of a level as combinations of its jj configurations and names them. ELS2AM
// takes runs of configurations from one LS configuration, builds the matrix of L^2 plus weighted
// S^2 over their determinants with VLS2AM_ST, and contracts it with the stored jj coefficients.
// After diagonalisation each eigenvalue is matched to an L and S, SET_LV makes the label, and the
// eigenvector becomes a column of hjjls. The determinants, coefficients and index tables in
// Mod_JEigen must be filled beforehand.
constexpr int kCfgTextWidth = 50;
constexpr int kCsfPerLine = 11;
constexpr int kValuesPerLine = 5;
constexpr int kCompPerLine = 3;

// One spin-orbital |n l j m> as at most two products |l ml>|ms> (doubled projections).
struct Component {
    int ml2;
    int ms2;
    double c;
};
// rec points into the module's orbital table and owns nothing, so that table must stay in place
// while the object is in use. Entries of comp from ncomp on are not meaningful.
struct SpinOrbital {
    const jjqnum_rec* rec;
    Component comp[2];
    int ncomp;
};

SpinOrbital decompose(spin_orb_pair p) {
    SpinOrbital so{};
    so.rec = &Mod_deforbit.jjqnum(p.iorb);
    const int l = so.rec->l;
    const int m2 = p.m2;
    // A spinless particle has ml = m and one product; with ms2 = 0 and spin 0 the spin operators
    // give zero for it.
    if (so.rec->spin == 0) {
        so.comp[0] = {m2, 0, 1.0};
        so.ncomp = 1;
        return so;
    }
    const double d = 2.0 * l + 1.0;
    const double up = std::sqrt((2.0 * l + m2 + 1.0) / (2.0 * d));    // sqrt((l + m + 1/2)/(2l+1))
    const double down = std::sqrt((2.0 * l - m2 + 1.0) / (2.0 * d));  // sqrt((l - m + 1/2)/(2l+1))
    // Clebsch-Gordan coefficients for j = l + 1/2, or for j = l - 1/2 with the roles exchanged and
    // one sign reversed to keep the two orthogonal. For l = 1 and m = 1/2, up is sqrt(2/3) and
    // down is sqrt(1/3), so j = 3/2 has (sqrt(2/3), sqrt(1/3)) and j = 1/2 has (-sqrt(1/3),
    // sqrt(2/3)).
    const bool jplus = so.rec->jj2 == 2 * l + 1;
    so.ncomp = 0;
    // sigma = +1/2 (ml = m - 1/2), sigma = -1/2 (ml = m + 1/2); components outside |ml| <= l vanish
    const double cu = jplus ? up : -down;
    const double cd = jplus ? down : up;
    // At the ends of the range one product drops out: for l = 1, j = 3/2 and m = 3/2, up is 1,
    // down is 0 and ml = 2 would exceed l.
    if (std::abs(m2 - 1) <= 2 * l && cu != 0.0) so.comp[so.ncomp++] = {m2 - 1, 1, cu};
    if (std::abs(m2 + 1) <= 2 * l && cd != 0.0) so.comp[so.ncomp++] = {m2 + 1, -1, cd};
    return so;
}

enum class Op { Lz, Lp, Lm, Sz, Sp, Sm };

// Factor and target of a one-particle operator on |l ml>|ms>; false when it gives zero.
inline bool apply(Op op, int l2, int s2, Component c, Component& out) {
    out = c;
    // For l = 1 and m = 0 going up, j2 = 2 and m2 = 0 give sqrt(8 / 4) = sqrt(2). Callers check
    // the range first, so the radicand does not become negative.
    auto ladder = [](int j2, int m2, int dm) {  // sqrt(j(j+1) - m(m+-1)) in doubled units
        return std::sqrt((j2 * (j2 + 2) - m2 * (m2 + 2 * dm)) / 4.0);
    };
    switch (op) {
        case Op::Lz: out.c = c.c * c.ml2 / 2.0; return true;
        case Op::Sz: out.c = c.c * c.ms2 / 2.0; return true;
        // The ladder operators step a doubled projection by 2 and return false at the end of the
        // range, before the root is taken.
        case Op::Lp: if (c.ml2 + 2 > l2) return false; out.ml2 += 2; out.c = c.c * ladder(l2, c.ml2, 1); return true;
        case Op::Lm: if (c.ml2 - 2 < -l2) return false; out.ml2 -= 2; out.c = c.c * ladder(l2, c.ml2, -1); return true;
        case Op::Sp: if (c.ms2 + 2 > s2) return false; out.ms2 += 2; out.c = c.c * ladder(s2, c.ms2, 1); return true;
        case Op::Sm: if (c.ms2 - 2 < -s2) return false; out.ms2 -= 2; out.c = c.c * ladder(s2, c.ms2, -1); return true;
    }
    return false;
}

// <a|op|b>: zero between different radial functions.
double one(Op op, const SpinOrbital& a, const SpinOrbital& b) {
    const jjqnum_rec& ra = *a.rec;
    const jjqnum_rec& rb = *b.rec;
    // jj2 is deliberately absent from the test: L and S connect the j = l + 1/2 and j = l - 1/2
    // partners of one shell, and that is what mixes jj configurations.
    if (ra.n != rb.n || ra.l != rb.l || ra.kind != rb.kind || ra.dif != rb.dif || ra.spin != rb.spin)
        return 0.0;
    double s = 0.0;
    // The operator is applied to each product of b and the result is overlapped with the products
    // of a, which are orthonormal, so both projections have to agree.
    for (int j = 0; j < b.ncomp; ++j) {
        Component t{};
        if (!apply(op, 2 * rb.l, rb.spin, b.comp[j], t)) continue;
        for (int i = 0; i < a.ncomp; ++i)
            if (a.comp[i].ml2 == t.ml2 && a.comp[i].ms2 == t.ms2) s += a.comp[i].c * t.c;
    }
    return s;
}

// <a b| 2 (l1.l2 + s1.s2 / w) |c d>
double pair_term(const SpinOrbital& a, const SpinOrbital& b, const SpinOrbital& c, const SpinOrbital& d,
                 double w) {
    // The scalar product is written as lz lz + (l+ l- + l- l+) / 2, with particle 1 going from c
    // to a and particle 2 from d to b. The spin part below has the same form.
    const double ll = one(Op::Lz, a, c) * one(Op::Lz, b, d) +
                      0.5 * (one(Op::Lp, a, c) * one(Op::Lm, b, d) + one(Op::Lm, a, c) * one(Op::Lp, b, d));
    const double ss = one(Op::Sz, a, c) * one(Op::Sz, b, d) +
                      0.5 * (one(Op::Sp, a, c) * one(Op::Sm, b, d) + one(Op::Sm, a, c) * one(Op::Sp, b, d));
    // The factor 2 comes from squaring a sum over particles, where the cross term of a pair
    // appears twice; callers therefore count each pair once.
    return 2.0 * (ll + ss / w);
}

std::string half_value(int v2, int w) {
    return (v2 % 2 != 0) ? fmt::I(v2, w) + "/2" : fmt::I(v2 / 2, w) + "  ";
}

// Blanks inside the text are removed as well as those around it, and a text longer than width
// loses its end.
std::string right_justified(const std::string& s, std::size_t width) {
    std::string t;
    for (char c : s)
        if (c != ' ') t += c;
    if (t.size() >= width) return t.substr(0, width);
    return std::string(width - t.size(), ' ') + t;
}

}  // namespace

// Matrix element of L^2 + S^2 / w between two determinants, without the permutation phase, which
// the caller applies. detb must already be arranged by the comparison: the differing orbitals of B
// come first, the common ones follow, and those of A stand from n + 1 on.
double VLS2AM_ST(int n, int ndiff, const FArray<spin_orb_pair, 1>& detb, double w) {
    if (n < 1) {
        const std::string line = (fmt::ListLine() << " vls2am_st called with nel=" << n).str();
        unit6_line(line);
        return 0.0;
    }
    if (ndiff > 2) return 0.0;
    if (ndiff == 0) {
        std::vector<SpinOrbital> so(static_cast<std::size_t>(n));
        double one_body = 0.0;
        for (int i = 1; i <= n; ++i) {
            so[static_cast<std::size_t>(i - 1)] = decompose(detb(i));
            const jjqnum_rec& r = *so[static_cast<std::size_t>(i - 1)].rec;
            // Each particle's own l^2 and s^2 are diagonal: l(l+1), plus 0.75 / w for spin 1/2.
            one_body += r.l * (r.l + 1.0) + (r.spin == 1 ? 0.75 / w : 0.0);
        }
        double two = 0.0;
        // Direct minus exchange over the pairs i < j; the doubled cross term is already inside
        // pair_term.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                two += pair_term(so[i], so[j], so[i], so[j], w) - pair_term(so[i], so[j], so[j], so[i], w);
        return one_body + two;
    }
    if (ndiff == 1) {
        // The one-particle parts cannot connect two different j of a shell, so what is left is a
        // sum over common orbitals, and a lone particle has none.
        if (n < 2) return 0.0;
        const SpinOrbital b = decompose(detb(1));
        const SpinOrbital a = decompose(detb(n + 1));
        if (a.rec->n != b.rec->n || a.rec->l != b.rec->l) return 0.0;
        // With equal total projection and one differing orbital, both orbitals must have the same
        // m; a mismatch is reported and contributes zero.
        if (detb(1).m2 != detb(n + 1).m2) {
            DEBUG_SUBNAM(true, "vls2am");
            WR_ERM(true, true, "mj value is not the same for the 2 orbitals");
            return 0.0;
        }
        // The partners j = l + 1/2 and j = l - 1/2 of one shell differ by 2 in doubled units.
        if (std::abs(a.rec->jj2 - b.rec->jj2) != 2) {
            DEBUG_SUBNAM(true, "vls2am");
            WR_ERM(true, true, "Difference between the two jj is is not =2");
            return 0.0;
        }
        double s = 0.0;
        // Places 2 to n hold the orbitals common to both determinants.
        for (int i = 2; i <= n; ++i) {
            const SpinOrbital c = decompose(detb(i));
            s += pair_term(a, c, b, c, w) - pair_term(a, c, c, b, w);
        }
        return s;
    }
    const SpinOrbital b1 = decompose(detb(1));
    const SpinOrbital b2 = decompose(detb(2));
    const SpinOrbital a1 = decompose(detb(n + 1));
    const SpinOrbital a2 = decompose(detb(n + 2));
    return pair_term(a1, a2, b1, b2, w) - pair_term(a1, a2, b2, b1, w);
}

// Appends a label such as [3P2]#1 for s2 = 2, L = 1, j2 = 4, or [2P3/2]#1 for s2 = 1, L = 1, j2 =
// 3. count is raised by one, so labels must have room for one more entry.
void SET_LV(FArray<std::string, 1>& labels, int L, int s2, int j2, int& count) {
    // The position in the string is L itself; J is skipped, as are the second S and P. The 21
    // letters reach L = 20, and larger values are written as a number.
    static constexpr const char* kLetters = "SPDFGHIKLMNOQRTUVWXYZ";
    std::string base = "[";
    base.append(std::to_string(s2 + 1));
    if (L <= 20)
        base += kLetters[L];
    else
        base.append("(L=").append(std::to_string(L)).append(")");
    if (j2 % 2 != 0)
        base.append(std::to_string(j2)).append("/2");
    else
        base.append(std::to_string(j2 / 2));
    base += "]#";
    int nrun = 1;
    auto make = [&](int k) {
        std::string s = base + std::to_string(k);
        // Labels are padded before the comparison below, so those already in the array must still
        // have this padded, left-justified form.
        s.resize(kLevLabelWidth, ' ');
        return s;
    };
    std::string label = make(nrun);
    // One pass is enough because equal terms were numbered in order of position: #1 is met before
    // #2, and the candidate moves up at each hit.
    for (int i = 1; i <= count; ++i)
        if (labels(i) == label) label = make(++nrun);
    ++count;
    labels(count) = label;
}

void ELS2AM(int jj2tot, int h, int npart) {
    int idebug = 0;
    NameGuard guard("els2am", idebug);
    Mod_CfgList_t& cl = Mod_CfgList;
    Mod_JEigen_t& je = Mod_JEigen;
    const int nconf = Mod_ConfigParam.nconf;
    const int norb = Mod_deforbit.norb;

    // Two places more than the particle number, for the differing orbitals of the other
    // determinant behind the common list.
    KRVZOQ_ALOC("detab", true, npart + 2);
    KRVZOQ_ALOC("laborb_wk", true, norb);
    FArray<int, 1> norbskip;
    allocate_checked(norbskip, "norbskip", norb);

    // The CSF list.
    WR_TITL(true);
    listing(" " + std::string(21, '*') + " Going from pure jj to LSJ coupling " + std::string(21, '*'));
    listing("");
    for (int k = 1; k <= nconf; ++k) {
        std::vector<std::string> lab;
        std::vector<int> occ;
        for (int o = 1; o <= norb; ++o) {
            if (cl.norcon(o, k) <= 0) continue;
            je.laborb_wk(static_cast<long>(lab.size()) + 1) = Mod_deforbit.laborb_jj(o);
            lab.push_back(Mod_deforbit.laborb_jj(o));
            occ.push_back(cl.norcon(o, k));
            norbskip(static_cast<long>(occ.size())) = cl.norcon(o, k);
        }
        int istart = 0;
        bool first = true;
        const int nocc = static_cast<int>(lab.size());
        // The do loop gives a configuration its heading line even when no orbital is occupied.
        do {
            const int before = istart;
            std::string text;
            SET_CF(lab, occ, nocc, istart, text, kCfgTextWidth, 0);
            listing(first ? " jj Configuration # " + fmt::I(k, 4) + fmt::X(6) + text : fmt::X(30) + text);
            first = false;
            if (istart == before) break;
        } while (istart < nocc);
    }
    KRVZOQ_ALOC("laborb_wk", false);

    // Groups of consecutive CSFs of one LS configuration.
    int lmax = 0;
    // The sum of occupation times l is an upper bound for the total L of a configuration and
    // limits the search for a match later; two p particles give 2.
    for (int k = 1; k <= nconf; ++k) {
        int s = 0;
        for (int o = 1; o <= norb; ++o) s += cl.norcon(o, k) * Mod_deforbit.jjqnum(o).l;
        lmax = std::max(lmax, s);
    }
    std::vector<std::pair<int, int>> groups;
    // Only neighbours are compared, so configurations of one LS configuration must stand together
    // in the list. Values 1, 1, 2 of icfg_ls give the groups (1, 2) and (3, 3).
    for (int k = 1; k <= nconf;) {
        int last = k;
        while (last < nconf && cl.jj_conf(last + 1).icfg_ls == cl.jj_conf(k).icfg_ls) ++last;
        groups.emplace_back(k, last);
        k = last + 1;
    }
    // hh is allocated once for the largest group; smaller groups use its upper left corner.
    int nmax = 1;
    for (auto [f, l] : groups) nmax = std::max(nmax, l - f + 1);
    KRVZOQ_ALOC("hjjls", true, nconf, nconf);
    // Rows outside a state's own group are never assigned, so this zero fill makes the
    // transformation block diagonal.
    je.hjjls.fill(0.0);
    KRVZOQ_ALOC("hh", true, nmax, nmax);
    if (idebug >= 1) {
        KRVZOQ_ALOC("labc1_wk", true, nmax);
        KRVZOQ_ALOC("ia1i4_wk", true, nmax + 1);
    }

    // nlab and col both advance once per eigenvector, matched or not, so lablev(i) belongs to
    // column i of hjjls.
    int nlab = 0;   // labels made so far
    int col = 0;    // running LSJ column of hjjls
    int prev_first = 0, prev_n = 0;
    FArray<spin_orb_pair, 1>& deta = je.deta;
    FArray<spin_orb_pair, 1>& detb = je.detb;
    for (auto [first, last] : groups) {
        const int N = last - first + 1;
        // When the configuration types repeat those of the preceding group in the same order, the
        // matrix would be the same, so the eigenvectors in hh and the eigenvalues in eig are used
        // again. Nothing between two groups may change them. For the first group prev_n is 0, so
        // prev_first is not used as an index.
        bool same = prev_n == N;
        for (int a = 0; same && a < N; ++a)
            same = cl.jj_conf(first + a).itype == cl.jj_conf(prev_first + a).itype;

        int ndetls = 1;
        if (idebug >= 1) {
            for (int o = 1; o <= norb; ++o) {
                const jjqnum_rec& r = Mod_deforbit.jjqnum(o);
                int q = cl.norcon(o, first);
                if (o < norb) {
                    const jjqnum_rec& r2 = Mod_deforbit.jjqnum(o + 1);
                    // The two j partners of a shell stand next to each other in the orbital table;
                    // their occupations are added into one shell of 4l + 2 places, and the extra
                    // increment passes over the partner.
                    if (r2.l == r.l && r2.n == r.n && r2.dif == r.dif) {
                        q += cl.norcon(o + 1, first);
                        ndetls *= IFACTO(4 * r.l + 2, q);
                        ++o;
                        continue;
                    }
                }
                ndetls *= IFACTO(4 * r.l + 2, q);
            }
        }

        listing("");
        listing("");
        listing(" ---- Current subspace include jj configurations");
        {
            std::string line;
            for (int k = first; k <= last; ++k) {
                if (k > first && (k - first) % kCsfPerLine == 0) {
                    listing(line);
                    line.clear();
                }
                line += " #" + fmt::I(k, 4) + " ";
            }
            listing(line);
        }

        if (!same) {
            // Distinct determinant sets of the group.
            std::vector<int> offs, counts;
            // Configurations of one type share a determinant set, recognised by its offset. Each
            // set is taken once, so no element is computed twice for them.
            for (int k = first; k <= last; ++k)
                if (std::find(offs.begin(), offs.end(), je.idetcf(1, k)) == offs.end()) {
                    offs.push_back(je.idetcf(1, k));
                    counts.push_back(je.idetcf(2, k));
                }
            std::vector<int> dets;  // stored determinant numbers in group order
            for (std::size_t s = 0; s < offs.size(); ++s)
                for (int d = 1; d <= counts[s]; ++d) dets.push_back(offs[s] + d);
            const int ndet = static_cast<int>(dets.size());
            FArray<double, 1> hdetls;
            // Packed upper triangle: element (I, J) with I <= J is at J(J-1)/2 + I, so (2, 3) is
            // at 5. The product is formed in long because it grows with the square of the
            // determinant count.
            allocate_checked(hdetls, "hdetls", static_cast<long>(ndet) * (ndet + 1) / 2);
            for (int J = 1; J <= ndet; ++J) {
                for (int I = 1; I <= J; ++I) {
                    int na = 0, nb = 0;
                    const int dI = dets[static_cast<std::size_t>(I - 1)];
                    const int dJ = dets[static_cast<std::size_t>(J - 1)];
                    // Entries of determinant d run from iordet(d) + 1 to iordet(d + 1), so iordet
                    // needs one element beyond the last determinant. Both lists are unpacked again
                    // for each pair, since the comparison leaves detb arranged for that pair.
                    for (int e = je.iordet(dI) + 1; e <= je.iordet(dI + 1); ++e) PACBAM_ST(deta, je.defdet(e), na, 1);
                    for (int e = je.iordet(dJ) + 1; e <= je.iordet(dJ + 1); ++e) PACBAM_ST(detb, je.defdet(e), nb, 1);
                    int ndiff = 0, iphase = 1;
                    DET_COMP(deta, detb, na, 2, ndiff, iphase);
                    // Pairs differing in more than two orbitals are zero, because the operator
                    // acts on at most two particles.
                    hdetls(static_cast<long>(J) * (J - 1) / 2 + I) =
                        ndiff <= 2 ? iphase * VLS2AM_ST(na, ndiff, detb, kLsjSpinWeight) : 0.0;
                }
            }
            // Group number of each CSF's determinants.
            auto group_index = [&](int k) {
                // Returns the number of group determinants before the set of k. With sets of 4 and
                // 6 determinants, a configuration of the second set gets 4, and its first
                // determinant is number 5 in the group.
                int base = 0;
                for (std::size_t s = 0; s < offs.size(); ++s) {
                    if (offs[s] == je.idetcf(1, k)) return base;
                    base += counts[s];
                }
                return base;
            };
            auto D = [&](int I, int J) {
                // Just one triangle is stored, and the matrix is symmetric, so the indices are put
                // in order first.
                if (I > J) std::swap(I, J);
                return hdetls(static_cast<long>(J) * (J - 1) / 2 + I);
            };
            for (int b = 1; b <= N; ++b)
                for (int a = 1; a <= N; ++a) je.hh(a, b) = 0.0;
            for (int b = 1; b <= N; ++b) {
                const int kb = first + b - 1;
                const int gb = group_index(kb);
                // Each element is the double sum of coefficient times determinant element times
                // coefficient. The upper triangle is enough for the diagonalisation; the rest
                // keeps the zeros set above.
                for (int a = 1; a <= b; ++a) {
                    const int ka = first + a - 1;
                    const int ga = group_index(ka);
                    double s = 0.0;
                    for (int i = 1; i <= je.idetcf(2, ka); ++i) {
                        const double ci = je.cdet(je.idetcf(3, ka) + i);
                        // Exact zeros are skipped to save the inner loop, and change nothing in
                        // the sum.
                        if (ci == 0.0) continue;
                        for (int j = 1; j <= je.idetcf(2, kb); ++j) {
                            const double p = ci * je.cdet(je.idetcf(3, kb) + j);
                            if (p == 0.0) continue;
                            s += p * D(ga + i, gb + j);
                        }
                    }
                    je.hh(a, b) = s;
                }
            }
            // Released before the diagonalisation, as the small matrix in hh now holds all that is
            // needed.
            free_checked(hdetls, "hdetls");
            if (idebug >= 2) {
                listing("");
                listing(" Debug sub. els2am for EGVQRM matrix is of order" + fmt::I(N, 6));
            }
            if (idebug >= 3) {
                listing(" Matrix of L**2+S**2 before diagonalization");
                for (int c = 1; c <= N; ++c) {
                    std::string line;
                    for (int r = 1; r <= N; ++r) {
                        if (r > 1 && (r - 1) % kValuesPerLine == 0) {
                            listing(line);
                            line.clear();
                        }
                        line.append(" ").append(fmt::PD(je.hh(r, c), 20, 13));
                    }
                    listing(line);
                }
            }
            long nzero = 0;
            if (idebug >= 1)
                for (int c = 1; c <= N; ++c)
                    for (int r = 1; r <= N; ++r)
                        if (je.hh(r, c) == 0.0) ++nzero;
            double t0 = 0.0, t1 = 0.0;
            CPUSECON(t0);
            int ierr = 0;
            // The allocated leading dimension is passed separately from N, because the group may
            // be smaller than hh. On return hh holds the eigenvectors as columns.
            EGVQRM(je.hh.data(), je.eig.data(), N, static_cast<int>(je.hh.extent(1)), ierr, 0);
            if (ierr != 0) WR_ERI(true, true, "itest", ierr, " Error in egvqrm");
            CPUSECON(t1);
            if (idebug >= 1) {
                const double t = t1 - t0;
                const double nn = static_cast<double>(N);
                listing((fmt::ListLine() << " els2am: Sparcity of hh:" << 2.0 * static_cast<double>(nzero) / (nn * nn)
                                         << "%, Tot. Diag:" << t << " dim:" << N << " time/dim^3" << t / (nn * nn * nn))
                            .str());
            }
        }

        for (int i = 1; i <= N; ++i) {
            const double x = je.eig(i);
            int Lfound = -1, s2found = 0;
            // An eigenvalue is L(L+1) + S(S+1) / w, and with s2 = 2S the spin term is s2(s2+2) /
            // (4w), so kLsjSpinFactor and kLsjSpinWeight must agree. The weight tells terms apart:
            // with w = 1, both L = 1, S = 0 and L = 0, S = 1 would give 2. The first match within
            // the tolerance is taken, lowest L first.
            for (int L = 0; L <= lmax + 1 && Lfound < 0; ++L)
                for (int s2 = -1; s2 <= npart; ++s2)
                    if (std::abs(x - (L * (L + 1.0) + s2 * (s2 + 2.0) * kLsjSpinFactor)) < kLsjMatchTol) {
                        Lfound = L;
                        s2found = s2;
                        break;
                    }
            ++col;  // every eigenvector gets its own column, matched or not
            // The group's rows are shifted back to their place in the full list; this also happens
            // for reused eigenvectors, giving them new rows and a new column.
            for (int r = first; r <= last; ++r) je.hjjls(r, col) = je.hh(r - first + 1, i);
            if (Lfound < 0) {
                WR_ERD(false, true, "eig(i)", x, "Eigenvalue not associated to an expected value");
                // A placeholder keeps labels and columns in step when no L and S fit.
                ++nlab;
                je.lablev(nlab) = std::string("Not Found") + std::string(kLevLabelWidth - 9, ' ');
                continue;
            }
            SET_LV(je.lablev, Lfound, s2found, jj2tot, nlab);
            listing("");
            listing(" Eigenvalue" + fmt::I(i, 4) + " =" + fmt::PD(x, 15, 7) + fmt::X(2) + "L=" + fmt::I(Lfound, 4) +
                    fmt::X(2) + "S=" + half_value(s2found, 4) + fmt::X(2) + "level" + fmt::X(2) +
                    fmt::A(je.lablev(nlab), 18));
            if (idebug >= 1) {
                listing(" Is given in terms of jj configurations as");
                std::string line;
                for (int r = 1; r <= N; ++r) {
                    if (r > 1 && (r - 1) % kCompPerLine == 0) {
                        listing(line);
                        line.clear();
                    }
                    line += fmt::X(4) + "#" + fmt::I(first + r - 1, 4) + fmt::PD(je.hh(r, i), 16, 7) + " ";
                }
                listing(line);
                listing(" Or by, with the notation [x]=sqrt(x)");
                // Squared coefficients are turned into whole numerators over ndetls: a square of
                // 1/3 with ndetls = 15 becomes 5 over 15. The sign is lost in squaring and is
                // taken from hh again when printing.
                for (int r = 1; r <= N; ++r) ROUNDI(je.hh(r, i) * je.hh(r, i) * ndetls, je.ia1i4_wk(r));
                // The denominator is stored behind the numerators so that PGCDIM handles them
                // together.
                je.ia1i4_wk(N + 1) = ndetls;
                PGCDIM(je.ia1i4_wk.data(), N + 1);
                line.clear();
                for (int r = 1; r <= N; ++r) {
                    if (r > 1 && (r - 1) % kCompPerLine == 0) {
                        listing(line);
                        line.clear();
                    }
                    line += fmt::X(4) + "#" + fmt::I(first + r - 1, 4) + fmt::X(2) + (je.hh(r, i) < 0.0 ? "-" : " ") +
                            "[" + fmt::I(je.ia1i4_wk(r), 5) + "/" + fmt::I(je.ia1i4_wk(N + 1), 5) + "] ";
                }
                listing(line);
            }
        }
        // Remembered for the comparison with the next group, including when this group itself
        // reused earlier results.
        prev_first = first;
        prev_n = N;
    }

    KRVZOQ_ALOC("hh", false);
    if (idebug >= 1) {
        KRVZOQ_ALOC("ia1i4_wk", false);
        KRVZOQ_ALOC("labc1_wk", false);
    }
    if (idebug >= 2) {
        auto print_cols = [&](const FArray<double, 2>& m) {
            for (int L = 1; L <= nconf; ++L) {
                std::string line = " #" + fmt::I(L, 3);
                for (int r = 1; r <= nconf; ++r) {
                    if (r > 1 && (r - 1) % kValuesPerLine == 0) {
                        listing(line);
                        line = fmt::X(5);
                    }
                    line += fmt::PD(m(r, L), 15, 7);
                }
                listing(line);
            }
        };
        listing("");
        listing(" Transformation matrix from jj to LSJ coupling");
        print_cols(je.hjjls);
        // The working matrix was sized for one group and has been released, so it is allocated
        // again for the full list.
        KRVZOQ_ALOC("hh", true, nconf, nconf);
        // Scalar products of the columns of hjjls: a correct transformation prints ones on the
        // diagonal and zeros elsewhere, within rounding.
        for (int b = 1; b <= nconf; ++b)
            for (int a = 1; a <= nconf; ++a) {
                double s = 0.0;
                for (int r = 1; r <= nconf; ++r) s += je.hjjls(r, a) * je.hjjls(r, b);
                je.hh(a, b) = s;
            }
        listing("");
        listing(" Check that the matrix is unitary");
        print_cols(je.hh);
        KRVZOQ_ALOC("hh", false);
    }

    // This has to wait until all labels exist, since SET_LV compares against left-justified ones.
    // Removing blanks also turns the placeholder into "NotFound".
    for (int L = 1; L <= nconf; ++L) je.lablev(L) = right_justified(je.lablev(L), kLevLabelWidth);

    free_checked(norbskip, "norbskip");
    KRVZOQ_ALOC("detab", false);
}

}  // namespace krv
