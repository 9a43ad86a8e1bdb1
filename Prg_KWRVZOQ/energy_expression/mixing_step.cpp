// Configuration-mixing step of the SCF (HDIKRV) with its listings and level summary, and the
// post-SCF full-Breit diagonalisation (HDIPCI).
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/hamiltonian.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_mixing.h"
#include "Prg_KWRVZOQ/modules/mod_orbsort.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"

namespace krv {

namespace {

// Turns the followed eigenvector into the coefficients level_state.cw and then refreshes what
// depends on them. HDIDIA supplies Mod_JEigen.hh, Mod_JEigen.eig and the selected number isel; the
// listings and dominant_term read that raw vector, while follow turns its sign, damps it and
// stores it in cw. The list scaling, the occupations, the level summary and AVEKRV come after cw
// is final, because they work from it. mixing_state carries the previous eigenvalue and leading
// coefficient from one HDIKRV call to the next, so a level has to begin with istep 0. HDIPCI takes
// the same route once after the SCF, with a saved copy of cw for sign, listing and restoration.
constexpr double kTiny = 1.0e-40;
constexpr int kEnerEal = 2;
constexpr int kPieceWidth = 70;  // width of one piece of a configuration-type line
constexpr int kPerLine = 5;      // components per eigenvector line

int nconf() { return Mod_ConfigParam.nconf; }
// Bit 0 of avoid_cfg alone decides; other bits may be set without excluding the CSF.
bool excluded(int c) { return (Mod_CfgList.avoid_cfg(c) & 1) != 0; }
// The level has LSJ labels: the jj-to-LSJ matrix exists.
bool lsj() { return run_options.lsj_wanted && Mod_JEigen.hjjls.allocated(); }

// Reserves k lines: counts them, and again when counting them started a new page.
void reserve_lines(int k) {
    // The lines are counted before they are printed, so that a page change falls ahead of the
    // block and not inside it.
    listing_state.nline += k;
    WR_TITL(false);
    if (listing_state.prt_ener) listing_state.nline += k;
}

// Eigenvectors to print, highest number first.
std::vector<int> printed_vectors(int p, int isel, bool neigv_one) {
    // With p at 0 the followed vector alone is printed. With p at 1 a window of five is centred on
    // isel and pushed back inside 1..n: n = 10 and isel = 9 give lo = min(6, 7) = 6 and hi = 10,
    // while n = 3 and isel = 3 give 1..3. When neigv_one is set the first five are taken, whatever
    // isel is.
    const int n = nconf();
    int lo = isel, hi = isel;
    if (p > 0) {
        if (neigv_one) {
            lo = 1;
            hi = std::min(n, kPerLine);
        } else if (p > 1) {
            lo = 1;
            hi = n;
        } else {
            lo = std::max(1, std::min(n - 4, isel - 2));
            hi = std::min(n, lo + 4);
        }
    }
    std::vector<int> v;
    for (int k = hi; k >= lo; --k) v.push_back(k);
    return v;
}

// Lines of items in groups of five: " " then the items; a line ends without trailing blanks.
void group_lines(const std::vector<std::string>& items) {
    for (std::size_t s = 0; s < items.size(); s += kPerLine) {
        std::string line = " ";
        for (std::size_t t = s; t < std::min(items.size(), s + kPerLine); ++t) line += items[t];
        // The line starts with a blank, so a group of blank items still leaves one character to
        // print; an empty item list prints nothing at all.
        const std::size_t e = line.find_last_not_of(' ');
        listing(line.substr(0, e == std::string::npos ? 1 : e + 1));
    }
}

// LSJ components of eigenvector k of hh.
std::vector<double> lsj_components(int k) {
    // Component r is the sum over c of hjjls(c, r) * hh(c, k), so column r of hjjls holds the jj
    // expansion of LSJ state r. The matrix is read without a check, hence callers test lsj()
    // first. Element 0 of the result is unused, which keeps the 1-based state numbers.
    const int n = nconf();
    std::vector<double> v(static_cast<std::size_t>(n) + 1, 0.0);
    for (int r = 1; r <= n; ++r) {
        double s = 0.0;
        for (int c = 1; c <= n; ++c) s += Mod_JEigen.hjjls(c, r) * Mod_JEigen.hh(c, k);
        v[static_cast<std::size_t>(r)] = s;
    }
    return v;
}

std::string level_label(int r) {
    // A missing label becomes a full-width blank and a long one is cut, so labels joined in one
    // line stay in their columns. r must be at least 1.
    const FArray<std::string, 1>& l = Mod_JEigen.lablev;
    if (!l.allocated() || r > static_cast<int>(l.size())) return std::string(kLevLabelWidth, ' ');
    std::string s = l(r);
    s.resize(kLevLabelWidth, ' ');
    return s;
}

// Form of one eigenvector listing: the mixing step's or the full-Breit one.
struct VectorForm {
    bool breit;  // D exponents and I4 CSF numbers
};

void print_vector(int k, int isel, const VectorForm& f) {
    const int n = nconf();
    const bool label_chosen = Mod_ConfigParam.nb_neigvsel > 0;
    listing("");
    std::string head = " **** Eigenvector # " + fmt::I(k, 5);
    // When the level is chosen by label, the convergence remark moves from this heading to the LSJ
    // heading further down; the full-Breit form prints it in neither place.
    if (!f.breit && k == isel && !label_chosen) head += " (towards which convergence occurs)";
    listing(head);
    listing(" ---> Expansion on jj states");
    auto value = [&](double x) { return f.breit ? fmt::PD(x, 17, 9) + " " : fmt::ES(x, 17, 9) + " "; };
    for (int s = 1; s <= n; s += kPerLine) {
        std::vector<std::string> nums, vals;
        for (int c = s; c <= std::min(n, s + kPerLine - 1); ++c) {
            nums.push_back("   " + std::string(" No.") + (f.breit ? fmt::I(c, 4) : fmt::I(c, 5)) + "     ");
            vals.push_back(value(Mod_JEigen.hh(c, k)));
        }
        group_lines(nums);
        group_lines(vals);
    }
    if (!lsj()) return;
    listing(!f.breit && label_chosen && k == isel ? " ---> Expansion on LSJ states (towards which convergence occurs)"
                                                  : " ---> Expansion on LSJ states");
    const std::vector<double> v = lsj_components(k);
    for (int s = 1; s <= n; s += kPerLine) {
        std::string labs;
        std::vector<std::string> vals;
        for (int r = s; r <= std::min(n, s + kPerLine - 1); ++r) {
            labs += level_label(r);
            vals.push_back(value(v[static_cast<std::size_t>(r)]));
        }
        const std::size_t e = labs.find_last_not_of(' ');
        listing(e == std::string::npos ? "" : labs.substr(0, e + 1));
        group_lines(vals);
    }
}

// Entries " No.", c, "=", value, three per line, each after the given lead.
void coefficient_lines(const FArray<double, 1>& w, bool breit) {
    std::vector<std::string> items;
    for (int c = 1; c <= nconf(); ++c)
        items.push_back("   No." + fmt::I(c, 5) + "=" + (breit ? fmt::PD(w(c), 15, 7) : fmt::ES(w(c), 15, 7)));
    for (const std::string& l : fmt::per_line(items, 3)) listing(l);
}

// The term prefix of a level label: the part before its first "#" without leading blanks;
// empty when the label has no "#" or nothing before it.
std::string term_prefix(const std::string& label) {
    // Blanks in front of the "#" are kept: "  3P #2" gives "3P " and "  3P#2" gives "3P". This
    // matters in dominant_term, which searches for the prefix as it stands, trailing blank
    // included.
    const std::size_t h = label.find('#');
    if (h == std::string::npos) return "";
    const std::string pre = label.substr(0, h);
    const std::size_t a = pre.find_first_not_of(' ');
    return a == std::string::npos ? "" : pre.substr(a);
}

// Cuts or pads to kLevLabelWidth, so that labels stored in the level summary have one width.
std::string blank18(const std::string& s) {
    std::string t = s.substr(0, std::min(s.size(), kLevLabelWidth));
    t.resize(kLevLabelWidth, ' ');
    return t;
}

// Adds the squared LSJ components of states that share a term and records the heaviest term for
// level ilev. With labels 3P#1, 1D#1, 3P#2 and components 0.6, 0.7, 0.4, the 3P group gets 0.36 +
// 0.16 = 0.52 and beats 1D with 0.49, although 1D has the largest single component. It uses the
// eigenvector before damping, so the weight can differ from what cw would give.
void dominant_term(int isel, int ilev) {
    const int n = nconf();
    const std::vector<double> v = lsj_components(isel);
    std::vector<char> marked(static_cast<std::size_t>(n) + 1, 0);
    std::vector<double> W(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<std::string> prefix(static_cast<std::size_t>(n) + 1);
    for (int r = 1; r <= n; ++r) {
        // The first unmarked state opens a group and holds its weight; later members are marked
        // and keep W = 0, so no state is counted in two groups.
        if (marked[static_cast<std::size_t>(r)]) continue;
        const std::string lab = level_label(r);
        const std::string pre = term_prefix(lab);
        prefix[static_cast<std::size_t>(r)] = pre;
        W[static_cast<std::size_t>(r)] = v[static_cast<std::size_t>(r)] * v[static_cast<std::size_t>(r)];
        marked[static_cast<std::size_t>(r)] = 1;
        for (int r2 = r + 1; r2 <= n; ++r2) {
            if (marked[static_cast<std::size_t>(r2)]) continue;
            const std::string lab2 = level_label(r2);
            // An empty prefix (a label without a term) matches only the identical label.
            const bool same = pre.empty() ? lab2 == lab : lab2.find(pre) != std::string::npos;
            if (!same) continue;
            W[static_cast<std::size_t>(r)] += v[static_cast<std::size_t>(r2)] * v[static_cast<std::size_t>(r2)];
            marked[static_cast<std::size_t>(r2)] = 1;
        }
    }
    int best = 0;
    double wbest = 0.0;
    // The strict comparison lets the earlier group win a tie. If every component is 0, best stays
    // 0 and the stored label is not touched, though the weight is set to 0.
    for (int r = 1; r <= n; ++r)
        if (W[static_cast<std::size_t>(r)] > wbest) {
            wbest = W[static_cast<std::size_t>(r)];
            best = r;
        }
    lev_store.lev_weight(ilev) = wbest;
    if (best > 0) lev_store.lev_label(ilev) = blank18(prefix[static_cast<std::size_t>(best)]);
}

// Configuration type of every CSF: SORRDF's when it has run, else CSFs of equal occupations.
std::vector<int> configuration_types(int& ntypes) {
    // Without stored types, each CSF is compared with the earlier ones and takes the type of the
    // first with identical occupations, otherwise the next free number. If CSFs 1 and 3 agree and
    // 2 differs, the types are 1, 2, 1 and ntypes is 2. The search grows with the square of the
    // CSF count.
    const int n = nconf(), norb = Mod_deforbit.norb;
    std::vector<int> t(static_cast<std::size_t>(n) + 1, 0);
    const Mod_OrbSort_t& s = Mod_OrbSort;
    if (s.icnb_typ.allocated() && static_cast<int>(s.icnb_typ.size()) >= n) {
        for (int c = 1; c <= n; ++c) t[static_cast<std::size_t>(c)] = s.icnb_typ(c);
        ntypes = s.nb_cfgtyp;
        return t;
    }
    ntypes = 0;
    for (int c = 1; c <= n; ++c) {
        for (int d = 1; d < c && t[static_cast<std::size_t>(c)] == 0; ++d) {
            bool same = true;
            for (int o = 1; o <= norb && same; ++o) same = Mod_CfgList.norcon(o, c) == Mod_CfgList.norcon(o, d);
            if (same) t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(d)];
        }
        if (t[static_cast<std::size_t>(c)] == 0) t[static_cast<std::size_t>(c)] = ++ntypes;
    }
    return t;
}

// The label of orbital o sits at index o - 1; occupation vectors passed along with these labels
// must use the same shift.
std::vector<std::string> orbital_labels() {
    std::vector<std::string> l;
    for (int o = 1; o <= Mod_deforbit.norb; ++o) l.push_back(Mod_deforbit.laborb_jj(o));
    return l;
}

// The compact string of the given occupations (negative: not shown) into the level summary.
// A string that does not take every orbital is reported; the report leaves the error count and
// the level's failure mark as they were, since nothing but the summary text is lost.
void summary_string(const std::vector<int>& occ, int ilev) {
    const std::vector<std::string> labels = orbital_labels();
    const int norb = Mod_deforbit.norb;
    int pos = 0;
    std::string text;
    // pos goes in as 0 and comes back as the number of orbitals taken, which is how the overflow
    // is detected below. The stored text is padded to lcf_max, while cf_label_len counts up to its
    // last non-blank character.
    SET_CF_NSP(labels, occ, norb, pos, text, lcf_max, 0);
    const std::size_t a = text.find_first_not_of(' ');
    text = a == std::string::npos ? "" : text.substr(a);
    text.resize(static_cast<std::size_t>(lcf_max), ' ');
    const std::size_t e = text.find_last_not_of(' ');
    lev_store.cf_label(ilev) = text;
    lev_store.cf_label_len(ilev) = e == std::string::npos ? 0 : static_cast<int>(e + 1);
    if (pos < norb) {
        TraceState& t = Mod_TracErr;
        const int nerr = t.nerr;
        // The failure mark is indexed by the trace state's own level number, not by the argument
        // ilev, so that is the entry to save and restore.
        const bool failed = t.lfail[static_cast<std::size_t>(t.ilev)];
        WR_ERI(false, true, "lcf_max", lcf_max,
               " Not enough space to store configruration with maximum weight. Increase in Mod_LevLoop");
        t.nerr = nerr;
        t.lfail[static_cast<std::size_t>(t.ilev)] = failed;
    }
}

// Prints the coefficients and then the weight of each configuration type, and leaves the heaviest
// listed type in the level summary. cw has to be normalised already, since the squared sums are
// read as fractions of 1.
void configuration_listing(int ilev) {
    const int n = nconf(), norb = Mod_deforbit.norb;
    const FArray<double, 1>& cw = level_state.cw;
    reserve_lines(n / 3 + 1);
    listing("");
    listing(" Configuration coefficients (jj states)");
    coefficient_lines(cw, false);

    listing(" List of jj configurations with a weight >= 1%");
    int ntypes = 0;
    const std::vector<int> type = configuration_types(ntypes);
    // An orbital with the same occupation in all CSFs does not tell them apart, so it is left out
    // of the configuration strings.
    std::vector<char> common(static_cast<std::size_t>(norb) + 1, 1);
    for (int o = 1; o <= norb; ++o)
        for (int c = 2; c <= n; ++c)
            if (Mod_CfgList.norcon(o, c) != Mod_CfgList.norcon(o, 1)) common[static_cast<std::size_t>(o)] = 0;
    const std::vector<std::string> labels = orbital_labels();
    double wmax = 0.0;
    for (int t = 1; t <= ntypes; ++t) {
        double w = 0.0;
        int first = 0;
        for (int c = 1; c <= n; ++c)
            if (type[static_cast<std::size_t>(c)] == t) {
                // The weight of a type is the sum over its CSFs: coefficients 0.6 and 0.3 in one
                // type give 0.36 + 0.09 = 0.45, listed as 45.0 %. The first CSF found supplies the
                // occupations that stand for the whole type.
                w += cw(c) * cw(c);
                if (first == 0) first = c;
            }
        const double pc = 100.0 * w;
        // Types below 1 % are also passed over for the summary string; if no type reaches the
        // limit, this function leaves the stored string as it was.
        if (first == 0 || pc < 1.0) continue;
        // -1 marks an orbital that is not to be shown; it stays in place for common orbitals and
        // for those empty in this type.
        std::vector<int> occ(static_cast<std::size_t>(norb), -1);
        int shown = 0;
        for (int o = 1; o <= norb; ++o) {
            const int q = Mod_CfgList.norcon(o, first);
            if (!common[static_cast<std::size_t>(o)] && q > 0) {
                occ[static_cast<std::size_t>(o - 1)] = q;
                ++shown;
            }
        }
        reserve_lines(shown / 8 + 1);
        int pos = 0;
        bool first_piece = true;
        // SET_CF continues from pos at each pass, so a long configuration is spread over several
        // pieces. The percentage goes on the first piece, and later pieces are printed only if
        // they hold text.
        do {
            std::string piece;
            const int before = pos;
            SET_CF(labels, occ, norb, pos, piece, kPieceWidth, 0);
            if (first_piece) {
                listing(" " + piece + fmt::F(pc, 7, 1) + " %");
                first_piece = false;
            } else {
                const std::size_t e = piece.find_last_not_of(' ');
                if (e != std::string::npos) listing(" " + piece.substr(0, e + 1));
            }
            // Without this exit the loop would repeat forever when a call takes no further
            // orbital.
            if (pos == before) break;  // an item wider than a piece: nothing more fits
        } while (pos < norb);
        // Each heavier type overwrites the previous string, so the last one written belongs to the
        // largest weight; on a tie the earlier type stays.
        if (pc > wmax) {
            wmax = pc;
            summary_string(occ, ilev);
        }
    }
}

// Level summary and coefficient listings of the new coefficients.
void level_summary(int isel, int ilev) {
    if (nconf() > 1) {
        configuration_listing(ilev);
        return;
    }
    // A single CSF needs no eigenvector: its number and weight are both 1. Its full occupation
    // list is passed on, because the test for common orbitals would remove every orbital.
    lev_store.ieig(ilev) = 1;
    lev_store.lev_label(ilev) = blank18(run_options.iener == kEnerEal ? "" : term_prefix(level_label(1)));
    lev_store.lev_weight(ilev) = 1.0;
    std::vector<int> occ;
    for (int o = 1; o <= Mod_deforbit.norb; ++o) occ.push_back(Mod_CfgList.norcon(o, 1));
    summary_string(occ, ilev);
    (void)isel;
}

void set_occupations(bool skip_excluded) {
    const FArray<double, 1>& cw = level_state.cw;
    for (int o = 1; o <= Mod_deforbit.norb; ++o) {
        double s = 0.0;
        for (int c = 1; c <= nconf(); ++c)
            if (!skip_excluded || !excluded(c)) s += cw(c) * cw(c) * Mod_CfgList.norcon(o, c);
        Mod_OrbStore.wfpq(o).occup = s;
    }
}

void normalise_cw() {
    FArray<double, 1>& cw = level_state.cw;
    double s = 0.0;
    for (int c = 1; c <= nconf(); ++c) s += cw(c) * cw(c);
    // An all-zero vector is left as it is, which avoids a division by zero.
    if (s <= 0.0) return;
    const double f = 1.0 / std::sqrt(s);
    for (int c = 1; c <= nconf(); ++c) cw(c) *= f;
}

void eigenvalue_list(int istep) {
    const int n = nconf();
    listing("");
    listing(" Cycle No." + fmt::I(istep, 4) + fmt::X(10) + "eigenvalues");
    const int top = Mod_ConfigParam.neigv == 1 ? std::min(n, kPerLine) : n;
    std::vector<std::string> items;
    for (int k = top; k >= 1; --k) items.push_back("  No." + fmt::I(k, 5) + "=" + fmt::ES(Mod_JEigen.eig(k), 17, 10));
    for (const std::string& l : fmt::per_line(items, 3)) listing(l);
}

// Raises small coefficients after the first diagonalisation so that their configurations take part
// in the SCF. It runs after follow, because it needs the new signs and magnitudes in cw. CSFs with
// cfread above 0 do not start a replacement.
void replacement(double thr_cw, double fac_cw, int p) {
    FArray<double, 1>& cw = level_state.cw;
    FArray<int, 1>& cfread = Mod_ScfState.cfread;
    const int n = nconf();
    int count = 0;
    bool below = false;
    for (int c = 1; c <= n; ++c) {
        if (p != 0 && cfread(c) != 0)
            listing((fmt::ListLine() << " hdikrv:" << c << " cw:" << cw(c) << " conf. read?:" << cfread(c)).str());
        if (excluded(c) || cfread(c) > 0) continue;
        if (std::fabs(cw(c)) > thr_cw) continue;
        below = true;
        if (lsj()) {
            // The group holds the jj states that occur in LSJ column c. Scaling them by one factor
            // keeps their ratios and so the LSJ character; setting each to fac_cw would destroy
            // it.
            std::vector<int> group;
            int small = c;
            for (int j = 1; j <= n; ++j)
                if (std::fabs(Mod_JEigen.hjjls(j, c)) > kTiny) {
                    group.push_back(j);
                    if (std::fabs(cw(j)) < std::fabs(cw(small))) small = j;
                }
            // An excluded CSF has coefficient 0 by now, so a group that contains one is left alone
            // here; the factor below would otherwise divide by zero.
            if (cw(small) == 0.0) {
                listing((fmt::ListLine() << " hdikrv: no replacement for the LSJ group of configuration" << c
                                         << ", its smallest coefficient is 0")
                            .str());
                continue;
            }
            // The smallest member ends up with magnitude fac_cw: for 0.002 and 0.001 with fac_cw =
            // 0.01 the factor is 10, giving 0.02 and 0.01. Taking the absolute value preserves the
            // signs.
            const double f = std::fabs(fac_cw / cw(small));
            for (int j : group) {
                cw(j) *= f;
                cfread(j) = 0;
                ++count;
                if (p != 0) listing((fmt::ListLine() << " replacing for configuration #" << j).str());
            }
        } else {
            cw(c) = std::copysign(std::fabs(fac_cw), cw(c) < 0.0 ? -1.0 : 1.0);
            if (p != 0) listing((fmt::ListLine() << " replacing!").str());
            ++count;
        }
    }
    // Replacement changes the norm, so the final coefficients are the replaced values times a
    // common factor and not exactly fac_cw.
    normalise_cw();
    listing("");
    listing("");
    const std::string lead = std::string(" ") + " ***" + fmt::X(3);
    listing(lead + "Out of " + fmt::I(n, 5) + " configurations weights, " + fmt::I(count, 5) +
            " have been replaced " + fmt::X(15) + " ***");
    listing(lead + "mixing coefficients below " + fmt::ES(thr_cw, 12, 5) + " have been replaced by " +
            fmt::ES(fac_cw, 12, 5) + fmt::X(4) + " ***");
    listing(lead + "Sign from diagonalization has been preserved" + fmt::X(33) + " ***");
    if (below)
        listing(lead + "Replacement for new configurations only but not for already converged ones" + fmt::X(4) +
                " ***");
    listing("");
    listing("");
}

void accuracy_lines(int isel) {
    const mixing_state_t& s = mixing_state;
    listing("");
    listing("");
    listing(" Following accuracies have been reached: Eigenvalue            " + fmt::ES(s.acc_e, 9, 2) + " [# " +
            fmt::I(isel, 5) + "]");
    listing(fmt::X(41) + "Eigenvector           " + fmt::ES(s.acc_v, 9, 2) + " [# " + fmt::I(s.icsf_v, 5) + "]");
    listing(fmt::X(41) + "Its largest component " + fmt::ES(s.acc_c, 9, 2) + " [# " + fmt::I(s.icsf_c, 5) + "]");
}

// The followed eigenvector becomes the new coefficients; returns the CSF of its largest
// component.
int follow(int isel, int istep) {
    FArray<double, 1>& cw = level_state.cw;
    mixing_state_t& ms = mixing_state;
    const int n = nconf();
    // The vector is copied because the sign may be turned; hh itself keeps the sign from the
    // diagonalisation. Of equally large components the first gives m.
    std::vector<double> v(static_cast<std::size_t>(n) + 1);
    int m = 1;
    double vmax = 0.0;
    for (int c = 1; c <= n; ++c) {
        v[static_cast<std::size_t>(c)] = Mod_JEigen.hh(c, isel);
        if (std::fabs(v[static_cast<std::size_t>(c)]) > vmax) {
            vmax = std::fabs(v[static_cast<std::size_t>(c)]);
            m = c;
        }
    }
    bool flip = false;
    if (istep == 0) {
        // An eigenvector is determined only up to its sign, and at the first call there is no
        // earlier vector to compare with.
        flip = v[static_cast<std::size_t>(m)] < 0.0;
    } else {
        double overlap = 0.0;
        // Without this alignment damping could cancel the coefficients: old 0.8 and new -0.8 mixed
        // half and half would give 0.
        for (int c = 1; c <= n; ++c) overlap += v[static_cast<std::size_t>(c)] * cw(c);
        flip = overlap != 0.0 ? overlap < 0.0 : ms.cw_lead * v[static_cast<std::size_t>(m)] < 0.0;
    }
    if (flip)
        for (double& x : v) x = -x;
    double T = 1.0;
    if (istep > 0) {
        T = scf_steps.step(istep).cmix;
        // Both accuracies compare the old cw with the undamped eigenvector, so they have to be
        // taken before cw is overwritten below.
        ms.acc_c = std::fabs((cw(m) - v[static_cast<std::size_t>(m)]) / v[static_cast<std::size_t>(m)]);
        ms.icsf_c = m;
    }
    ms.acc_v = 0.0;
    for (int c = 1; c <= n; ++c) {
        // Excluded CSFs are set to 0 before the change is measured and so do not affect acc_v.
        if (excluded(c)) {
            cw(c) = 0.0;
            continue;
        }
        const double vc = v[static_cast<std::size_t>(c)];
        if (vc != 0.0) {
            const double d = std::fabs((cw(c) - vc) / vc);
            if (d > ms.acc_v) {
                ms.acc_v = d;
                ms.icsf_v = c;
            }
        }
        // With T = 0.7, a new component 0.8 and an old 0.6 this gives 0.56 + 0.18 = 0.74, while
        // the recorded change is 0.2 / 0.8 = 0.25. T stays 1 at the first call, which takes the
        // eigenvector undamped.
        cw(c) = T * vc + (1.0 - T) * cw(c);
    }
    // Damping and the removal of excluded components both disturb the unit norm, which the weights
    // and occupations rely on.
    normalise_cw();
    return m;
}

}  // namespace

void HDIKRV(double thr_cw, double fac_cw, int ncw_read, int istep, int nstep, int ilev) {
    (void)ncw_read;
    double t0 = 0.0;
    CPUSECON(t0);
    int p = 0;
    NameGuard guard("hdikrv", p);
    const int n = nconf();
    FArray<double, 1> bt;
    allocate_checked(bt, "bt", std::max(n, 1));
    // The last step, or a negative iscf, raises the listing level to at least 1, so that
    // neighbouring eigenvectors are printed too.
    if (p <= 1 && istep == nstep) p = 1;
    if (scf_control.iscf < 0 && p <= 1) p = 1;
    mixing_state_t& ms = mixing_state;
    int& icmul = scf_control.icmul;
    // The reset keeps the eigenvalue of an earlier level out of the comparison; the first acc_e is
    // therefore 1 for a non-zero eigenvalue.
    if (istep == 0) ms.e_prev = 0.0;
    const bool replace = icmul >= 3;
    // The request is remembered in replace before icmul is cleared, since only icmul = 0 lets the
    // diagonalisation below run.
    if (replace) icmul = 0;

    int m = 1;
    int isel = 1;
    const bool diagonalise = icmul == 0 && run_options.iener != kEnerEal;
    if (diagonalise) {
        if (cofang_counts.nbint <= 0) WR_ERM(true, true, "Diagonalization without non-diagonal Coulomb elements.");
        if (run_options.lmag_scf && cofang_counts.nbmag_st <= 0)
            WR_ERM(true, true, "Diagonalization for mag in SCF but without non-diagonal elements.");
        Mod_JEigen.hh.fill(0.0);
        // The matrix is built with the factors of the coming step: for nstep = 20, istep 0 uses
        // step 1, and istep 19 and 20 both use step 20. The lower bound of 1 covers nstep = 0.
        const int s = std::min(istep + 1, nstep);
        const scf_step& st = scf_steps.step(std::max(s, 1));
        HDIDIA(istep != 0, p, st.xscale_coul, st.xscale_breit, run_options.lmag_scf, run_options.lret_scf, isel);
        listing_state.nline += 12 + 2 * ((n - 1) / 3) + (n - 1) / 5 + (p != 0 ? (n / 5) * (n - 1) : 0);
        WR_TITL(false);
        eigenvalue_list(istep);
        const double E = Mod_JEigen.eig(isel);
        ms.acc_e = E != 0.0 ? std::fabs((ms.e_prev - E) / E) : 0.0;
        ms.e_prev = E;
        for (int k : printed_vectors(p, isel, Mod_ConfigParam.neigv == 1)) print_vector(k, isel, VectorForm{false});
        lev_store.ieig(ilev) = isel;
        if (lsj()) dominant_term(isel, ilev);
        m = follow(isel, istep);
        if (replace && istep == 0) replacement(thr_cw, fac_cw, p);
        SCF_LISTS_SCALE();
    } else if (istep == 0 && n > 1) {
        FArray<double, 1>& cw = level_state.cw;
        for (int c = 1; c <= n; ++c)
            if (excluded(c)) cw(c) = 0.0;
        SCF_LISTS_SCALE();
    }
    set_occupations(true);
    // Saved for the next call, where follow falls back on its sign if the overlap is exactly 0.
    ms.cw_lead = level_state.cw(m);
    level_summary(isel, ilev);
    AVEKRV(Mod_deforbit.norb);
    // A positive icmul protects the given coefficients for this call only, and the next one
    // diagonalises. A negative value is not changed here, so diagonalisation stays off and the
    // accuracy lines below are not printed.
    if (icmul > 0) icmul = 0;
    if (icmul == 0 && istep == nstep) accuracy_lines(isel);
    if (p != 0) WR_TITL(true);
    free_checked(bt, "bt");
    double t1 = 0.0;
    CPUSECON(t1);
    listing("");
    listing("");
    listing({" Total CPU Time for hdikrv ", fmt::F(t1 - t0, 12, 3), " seconds"});
}

void HDIPCI() {
    if (run_options.iener == kEnerEal) return;
    double t0 = 0.0;
    CPUSECON(t0);
    int idebug = 0;
    NameGuard guard("hdipci", idebug);
    const int n = nconf();
    const cofang_counts_t& nc = cofang_counts;
    // A single CSF has no coupling to lose, so empty lists are accepted for n = 1.
    if (nc.nbint < 1 && nc.nbmag_st < 1 && n > 1) WR_ERM(true, true, "Diagonalization without non-diagonal elements..");
    FArray<double, 1> bt, cws;
    allocate_checked(bt, "bt", std::max(n, 1));
    allocate_checked(cws, "cws", std::max(n, 1));
    WR_TITL(true);
    listing(fmt::X(10) + "Diagonalization with full Breit after SCF");
    listing("");
    const bool keep = run_options.lkeep_scfw;
    if (keep) {
        const std::string stars = fmt::X(10) + std::string(70, '*');
        listing(stars);
        listing(fmt::X(10) + "* Just for information since configuration weights from SCF are kept *");
        listing(stars);
    } else {
        const std::string stars = " " + std::string(79, '*');
        listing(stars);
        listing(" * Configuration weights from this diagonalization will replace those from SCF *");
        listing(stars);
    }
    listing("");
    FArray<double, 1>& cw = level_state.cw;
    // The SCF coefficients serve three later purposes: the sign reference, the comparison listing
    // and the restoration when they are to be kept.
    for (int c = 1; c <= n; ++c) cws(c) = cw(c);
    Mod_JEigen.hh.fill(0.0);
    int isel = 1;
    // Both scale factors are 1 and both Breit parts are switched on, whatever the SCF itself used.
    HDIDIA(true, idebug, 1.0, 1.0, true, true, isel);
    listing_state.nline += 12 + 2 * ((n - 1) / 3) + (n - 1) / 5 + (idebug != 0 ? (n / 5) * (n - 1) : 0);
    WR_TITL(false);

    listing("");
    listing(fmt::X(10) + "eigenvalues");
    std::vector<std::string> items;
    for (int k = n; k >= 1; --k) items.push_back("  No." + fmt::I(k, 5) + "=" + fmt::PD(Mod_JEigen.eig(k), 17, 10));
    for (const std::string& l : fmt::per_line(items, 3)) listing(l);

    std::vector<int> shown;
    if (idebug <= 0) {
        shown.push_back(isel);
    } else {
        int lo = 1, hi = n;
        if (idebug == 1) {
            lo = std::max(1, std::min(n - 4, isel - 2));
            hi = std::min(n, lo + 4);
        }
        for (int k = hi; k >= lo; --k) shown.push_back(k);
    }
    for (int k : shown) print_vector(k, isel, VectorForm{true});

    for (int c = 1; c <= n; ++c) cw(c) = Mod_JEigen.hh(c, isel);
    // If either coefficient is 0 the product is 0 and the vector keeps the sign from the
    // diagonalisation. An SCF value 0.9 against a new -0.88 turns the whole vector.
    if (cw(1) * cws(1) < 0.0)
        for (int c = 1; c <= n; ++c) cw(c) = -cw(c);
    if (n > 1) {
        reserve_lines(n / 3 + 1);
        listing("");
        listing(" Configuration coefficients (jj states)");
        coefficient_lines(cw, true);
        listing("");
        listing(" While those from SCF are");
        coefficient_lines(cws, true);
    }
    // Restoration waits until the new coefficients are listed and comes before the occupations,
    // the scaling and AVEKRV, so that these follow the coefficients in force.
    if (keep)
        for (int c = 1; c <= n; ++c) cw(c) = cws(c);
    set_occupations(false);
    SCF_LISTS_SCALE();
    AVEKRV(Mod_deforbit.norb);
    free_checked(cws, "cws");
    free_checked(bt, "bt");
    double t1 = 0.0;
    CPUSECON(t1);
    listing("");
    listing("");
    listing({" CPU Time for hdipci ", fmt::F(t1 - t0, 12, 3), " seconds"});
    if (idebug != 0) WR_TITL(true);
}

}  // namespace krv
