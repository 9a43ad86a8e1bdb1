// Determinants of one jj configuration with a given total 2M.
#include "Prg_KWRVZOQ/configurations/determinant_table.h"

#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"

namespace krv {

namespace {

// Lists the determinants of a jj configuration whose doubled projections add up to
// level_state.mjjtot. TABSAM first enumerates the ways to fill each open subshell, stepping
// through slot subsets with next_colex, and numbers these distributions consecutively over the
// subshells. It then tries every combination of one distribution per subshell, keeps those with
// the right sum, and packs their electrons into jmde. The sums pass through the shared array
// Mod_JEigen.eigjj_mjv and the number found is left in Mod_ConfigParam.ndet.
constexpr int kChoicesPerLine = 13;
constexpr int kDistTextWidth = 72;

// Next q-subset of 1..N in colexicographic order (p is 1-based, p(1) < ... < p(q)); false after
// the last one.
bool next_colex(FArray<int32_t, 1>& p, int q, int N) {
    // Raises the lowest element that can move up without meeting its neighbour, then resets those
    // below it to 1, 2, ... For q = 2, N = 4 the order is 12, 13, 23, 14, 24, 34: from 23 the
    // first element is blocked by 3, so the second becomes 4 and the first returns to 1. With q =
    // 0 it returns false at once.
    for (int i = 1; i <= q; ++i) {
        const int limit = i < q ? p(i + 1) : N + 1;
        if (p(i) + 1 < limit) {
            ++p(i);
            for (int l = 1; l < i; ++l) p(l) = l;
            return true;
        }
    }
    return false;
}

void count_error(int count, int k, int o, const FArray<int, 1>& nposc) {
    WR_ERI(true, true, "jran", count, "Error for the number of distributions");
    listing(" ic nposc(ic), Orbital " + fmt::I(o, 6) + fmt::I(nposc(k), 6) + " " +
            Mod_deforbit.laborb_jj(o));
}

}  // namespace

void TABSAM(FArray<int32_t, 2>& jmde, int nsize_mjv, int ndetmax, int H,
            const FArray<int, 1>& indorb, const FArray<int, 1>& noc, const FArray<int, 1>& nposc,
            int nopen, int maxmj) {
    int idebug = 0;
    NameGuard guard("tabsam", idebug);
    Mod_JEigen_t& je = Mod_JEigen;
    int& ndet = Mod_ConfigParam.ndet;
    ndet = 0;
    Mod_TracErr.nerr = 0;
    if (idebug > 0) WR_TITL(true);

    long ndist_total = 0;
    // Distributions are numbered across the subshells, so eigjj_mjv needs the sum of the nposc
    // values, not their product.
    for (int k = 1; k <= nopen; ++k) ndist_total += nposc(k) > 0 ? nposc(k) : 0;
    if (nsize_mjv < ndist_total || static_cast<long>(je.eigjj_mjv.size()) < ndist_total) {
        WR_ERI(true, true, "itest", static_cast<int>(ndist_total),
               " dimension of eigjj_mjv (npomax) too small");
        return;
    }

    // Pass 1: the distributions of every subshell, their 2M and their slot positions.
    std::vector<int> first(static_cast<std::size_t>(nopen) + 2, 1);  // first global number
    // Start of each subshell's entries in slots; since a distribution of that subshell takes q
    // entries there, any one can be found by arithmetic.
    std::vector<int> slot_off(static_cast<std::size_t>(nopen) + 2, 0);
    std::vector<int32_t> slots;  // slot positions of every distribution, q per distribution
    int g = 0;
    for (int k = 1; k <= nopen; ++k) {
        const int o = indorb(k);
        const int q = noc(k);
        const int jj2 = Mod_deforbit.jjqnum(o).jj2;
        const int N = jj2 + 1;  // m-slots (2l + 1 for a spin-0 orbital, 2j = 2l)
        if (N > maxmj) WR_ERH(true, "maxmj", "tabsam", "Dimension of eigjj_mjp is too small");
        // Slot 1 holds the highest projection: jj2 = 3 gives 3, 1, -1, -3.
        for (int s = 1; s <= N; ++s) je.eigjj_mjp(s) = jj2 - 2 * (s - 1);
        if (idebug > 0) listing(" Debug sub. tabsam Orbital " + Mod_deforbit.laborb_jj(o));
        first[static_cast<std::size_t>(k)] = g + 1;
        slot_off[static_cast<std::size_t>(k)] = static_cast<int>(slots.size());
        FArray<int32_t, 1>& p = je.eigjj_mjoc2;
        for (int i = 1; i <= q; ++i) p(i) = i;
        int count = 0;
        // An empty subshell (q = 0) still yields one distribution with 2M = 0, while q > N yields
        // none; nposc(k) has to agree in both cases.
        bool more = q <= N;
        while (more) {
            ++count;
            // Tested before g advances, which keeps g within the eigjj_mjv size checked above.
            if (count > nposc(k)) {
                count_error(count, k, o, nposc);
                return;
            }
            ++g;
            int m2sum = 0;
            for (int i = 1; i <= q; ++i) {
                m2sum += je.eigjj_mjp(p(i));
                slots.push_back(p(i));
            }
            // For jj2 = 3 and slots 1 and 3 the sum is 3 + (-1) = 2.
            je.eigjj_mjv(g) = m2sum;
            if (idebug > 0) {
                listing(" Debug sub. tabsam indice,2mjc=" + fmt::I(g, 5) + fmt::I(m2sum, 5) +
                        fmt::X(5) + "Orbitals");
                std::vector<std::string> lab(static_cast<std::size_t>(q), Mod_deforbit.laborb_jj(o));
                std::vector<int> m2v(static_cast<std::size_t>(q));
                for (int i = 1; i <= q; ++i) m2v[static_cast<std::size_t>(i - 1)] = je.eigjj_mjp(p(i));
                int istart = 0;
                std::string text;
                SET_CF(lab, m2v, q, istart, text, kDistTextWidth, 1);
                listing("  " + text);
            }
            more = next_colex(p, q, N);
        }
        // The counts must match exactly because the selection below uses nposc(k) as the number of
        // positions of subshell k.
        if (count != nposc(k)) {
            count_error(count, k, o, nposc);
            return;
        }
    }

    // Selection: odometer over the distributions, subshell 1 fastest.
    std::vector<int32_t> choice;  // nopen entries per selected determinant
    // Without open subshells nothing is selected and ndet stays 0.
    if (nopen > 0) {
        std::vector<int> c(static_cast<std::size_t>(nopen) + 1);
        std::vector<int> partial(static_cast<std::size_t>(nopen) + 2, 0);
        for (int k = 1; k <= nopen; ++k) c[static_cast<std::size_t>(k)] = first[static_cast<std::size_t>(k)];
        const int target = level_state.mjjtot;
        for (;;) {
            int sum = 0;
            for (int k = 1; k <= nopen; ++k) sum += je.eigjj_mjv(c[static_cast<std::size_t>(k)]);
            if (sum == target) {
                ++ndet;
                // On overflow the routine returns with ndet at ndetmax + 1 and no code packed.
                if (ndet > ndetmax) {
                    WR_ERI(true, true, "ndet", ndet, "Too many determinants");
                    return;
                }
                for (int k = 1; k <= nopen; ++k) choice.push_back(c[static_cast<std::size_t>(k)]);
            }
            int k = 1;
            // Advances subshell k and stops if it is still in range; otherwise it goes back to its
            // first distribution and the next subshell advances. When every subshell has wrapped,
            // k passes nopen and the search ends.
            for (; k <= nopen; ++k) {
                auto& ck = c[static_cast<std::size_t>(k)];
                if (++ck < first[static_cast<std::size_t>(k)] + nposc(k)) break;
                ck = first[static_cast<std::size_t>(k)];
            }
            if (k > nopen) break;
        }
    }

    if (idebug > 0) {
        listing(" Debug sub. tabsam ndet=" + fmt::I(ndet, 6) + fmt::X(5) + "Values of JMDE");
        for (int d = 1; d <= ndet; ++d) {
            std::string line;
            for (int k = 1; k <= nopen; ++k) {
                if (k > 1 && (k - 1) % kChoicesPerLine == 0) {
                    listing(line);
                    line.clear();
                }
                line += fmt::I(choice[static_cast<std::size_t>((d - 1) * nopen + k - 1)], 6);
            }
            listing(line);
        }
    }

    // The codes of the selected determinants.
    int nelc = 0;
    for (int k = 1; k <= nopen; ++k) nelc += noc(k);
    // A determinant takes one column of jmde per electron, so nelc must not exceed H; with no
    // determinant there is nothing to store and the test is skipped.
    if (ndet > 0 && nelc > H) {
        WR_ERI(true, true, "  nelc", nelc, "Too many electrons");
        return;
    }
    for (int d = 1; d <= ndet; ++d) {
        int col = 0;
        for (int k = 1; k <= nopen; ++k) {
            const int o = indorb(k);
            const int q = noc(k);
            const int jj2 = Mod_deforbit.jjqnum(o).jj2;
            const int gk = choice[static_cast<std::size_t>((d - 1) * nopen + k - 1)];
            // Turns the global number back into a position in slots: with q = 2, first = 1 and
            // offset 0, distribution 3 starts at entry 4, which holds the slots 2 and 3.
            const int base = slot_off[static_cast<std::size_t>(k)] + (gk - first[static_cast<std::size_t>(k)]) * q;
            for (int i = 0; i < q; ++i) {
                const int s = slots[static_cast<std::size_t>(base + i)];
                // col runs on across the subshells, so electrons are stored in indorb order and,
                // within a subshell, by falling 2m.
                PACKAM(jmde(d, ++col), o, jj2 - 2 * (s - 1), 1);
            }
        }
    }
}

}  // namespace krv
