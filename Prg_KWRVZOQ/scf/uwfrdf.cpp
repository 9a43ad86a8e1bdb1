// Requested radial output of a level: integrals, expectation values, tables, card images and
// potentials with the final orbitals.
#include "Prg_KWRVZOQ/scf/uwfrdf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/reversed_products.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/qed/vacpol_extended.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_KWRVZOQ/scf/file_checks.h"
#include "Prg_KWRVZOQ/scf/podkrv.h"
#include "Prg_KWRVZOQ/scf/scf_listing.h"

namespace krv {

namespace {

// Produces optional printouts and files from a level's final orbitals, driven by ten counts, one
// per kind of output. On the first pass the counts and request lists come from the deck and are
// copied record by record to a scratch unit; later passes read that unit instead, so both passes
// must go through the kinds in the same order. UWFRDF handles the requests and passes orbital
// indices to the output routines, which take orbitals, mesh and potentials from the shared module
// objects. Card numbering runs on from the density cards to the orbital cards.
constexpr int kCounts = 10;
// A card is 72 text columns, a 4-character tag and a 4-digit sequence number, 80 in all. Both
// layouts below fill the text part exactly: 5 x 14 + 2 for values, 4 x 14 + 6 + 2 + 8 for a
// header.
constexpr int kCardText = 72;
constexpr double kVpNegligible = 1.0e-15;
// Compared with the signed value at the last used mesh point, so a negative tail is set to 0 as
// well.
constexpr double kTailFloor = 1.0e-5;
constexpr double kLightScaled = 137.03599911;

int norb() { return Mod_deforbit.norb; }
const std::string& label(int i) { return Mod_deforbit.laborb_jj(i); }

// Drops the padding blanks on both sides. An all-blank label has to be caught first, because
// substr would throw when given npos as its start.
std::string trimmed(int i) {
    const std::string& l = label(i);
    const auto b = l.find_first_not_of(' ');
    const auto e = l.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : l.substr(b, e - b + 1);
}

// Compares whole padded labels, so the text must already sit in the columns that next_label gives
// it. Indices are 1-based, which leaves 0 free to mean "not found".
int find_orbital(const std::string& lab) {
    for (int i = 1; i <= norb(); ++i)
        if (label(i) == lab) return i;
    return 0;
}

int read_int() {
    int v = 0, at_end = 0;
    REC_1I(v, 1, at_end);
    return v;
}

// ---- the requests and their copy on the SCF-input file ----------------------------------------

class Requests {
  public:
    // One unit serves both directions: written on the first pass, read on later ones. Records
    // carry no kind or name, so each put needs a get of the same length at the same place in the
    // sequence.
    explicit Requests(bool first) : first_(first), unit_(io_units.iscr_scfin) {}
    bool first() const { return first_; }

    void put(const std::vector<int>& v) {
        fio::RecordWriter w(unit_);
        for (int x : v) w.i4(x);
        w.write();
    }
    void put_reals(double a, double b) {
        fio::RecordWriter w(unit_);
        w.r8(a).r8(b);
        w.write();
    }
    // Returns the first n integers of the next record. If control comes back after a failed read
    // has been reported, the result is n zeros; as a list marker, zero makes request_list stop.
    std::vector<int> get(std::size_t n) {
        fio::RecordReader r(unit_);
        if (r.read() != 0 || r.size() < 4 * n) {
            WR_ERI(true, true, "record", static_cast<int>(n),
                   "Radial output requests of this level cannot be read back from its file");
            return std::vector<int>(n, 0);
        }
        std::vector<int> v(n);
        for (std::size_t k = 0; k < n; ++k) v[k] = r.i4();
        return v;
    }
    // The fallback pair equals the starting values of apar and lambda in UWFRDF.
    std::array<double, 2> get_reals() {
        fio::RecordReader r(unit_);
        if (r.read() != 0 || r.size() < 16) {
            WR_ERI(true, true, "record", 2, "Radial output requests of this level cannot be read back from its file");
            return {1.0, 1.0};
        }
        const double a = r.r8();
        return {a, r.r8()};
    }

  private:
    bool first_;
    int unit_;
};

// One label of a request: false at the end of the list.  A label that is not an orbital of
// the level is reported (not fatal) with `what`; idx is then 0.
bool next_label(std::string& lab) {
    int at_end = 0, nlen = 0;
    FIN_CH(at_end, 0, nlen);
    if (at_end != 0) return false;
    // placed as the orbital labels are: ending in column 7, or in column 8 with a "*"
    const std::string f = current_field();
    // The star gets a column of its own, so that "2p" and "2p*" both have their "2p" in columns
    // 6-7 and the star falls in column 8.
    const std::size_t room = !f.empty() && f.back() == '*' ? kOrbLabelWidth : kOrbLabelWidth - 1;
    lab.assign(kOrbLabelWidth, ' ');
    // This test must come before the replace below: with a longer field, room - f.size() would
    // wrap round as an unsigned number.
    if (f.size() > room) {
        lab = f.substr(0, kOrbLabelWidth);  // no orbital has such a label
        return true;
    }
    lab.replace(room - f.size(), f.size(), f);
    return true;
}

// Returns true for an unknown label too, so the caller goes on reading the rest of the request and
// the next one starts at the right field.
bool request_label(int& idx, const char* what) {
    std::string lab;
    if (!next_label(lab)) return false;
    idx = find_orbital(lab);
    if (idx == 0) WR_ERL(false, true, "labeli", lab, what);
    return true;
}

// Reads (first pass) or restores (later passes) the requests of one kind with nlab labels and
// nint integers each; each accepted request is handed to `accept`, which may refuse it by
// raising the error count.  Returns the accepted requests.
template <class Check>
std::vector<std::vector<int>> request_list(Requests& rq, int nlab, int nint, const char* what,
                                           Check accept) {
    std::vector<std::vector<int>> out;
    // Each stored request is a nonzero marker record followed by its data record, and a 0 marker
    // closes the list. One two-electron request is therefore stored as {-1}, {a, b, c, d, k, m},
    // {0}.
    if (!rq.first()) {
        for (;;) {
            if (rq.get(1)[0] == 0) return out;
            out.push_back(rq.get(static_cast<std::size_t>(nlab + nint)));
        }
    }
    for (;;) {
        // Cleared for each request so that one bad request does not reject those after it. UWFRDF
        // puts the count found on entry back at its end.
        Mod_TracErr.nerr = 0;
        std::vector<int> req(static_cast<std::size_t>(nlab + nint), 0);
        // Only the first label of a request can close the list.
        if (!request_label(req[0], what)) break;
        for (int k = 1; k < nlab; ++k) request_label(req[static_cast<std::size_t>(k)], what);
        // The integers are read even after a bad label, which keeps the input in step for the next
        // request.
        for (int k = 0; k < nint; ++k) req[static_cast<std::size_t>(nlab + k)] = read_int();
        // The check runs only once the labels have passed, since it may use them as indices into
        // the orbital tables.
        if (Mod_TracErr.nerr == 0) accept(req);
        if (Mod_TracErr.nerr != 0) continue;  // reported: neither copied nor produced
        rq.put({-1});
        rq.put(req);
        out.push_back(req);
    }
    // Written even when no request was accepted; a later pass would otherwise take the next kind's
    // records for this list.
    rq.put({0});
    return out;
}

void heading_page(const std::string& heading, int blank_lines) {
    WR_TITL(true);
    for (int k = 0; k < blank_lines; ++k) table_row("");
    table_row(fmt::X(25) + heading);
    table_row("");
    table_row("");
}

// ---- card images -----------------------------------------------------------------------------

class Cards {
  public:
    // seq is the number of the last card already written, so the first card here gets seq + 1. A
    // title shorter than four characters gives a blank tag.
    explicit Cards(int seq) : seq_(seq) {
        const std::string& t = listing_state.title;
        tag_ = t.size() >= 4 ? t.substr(t.size() - 4) : std::string(4, ' ');
    }
    // Text is padded or cut to 72 columns, which keeps the tag and number in fixed columns.
    void card(std::string text) {
        text.resize(kCardText, ' ');
        fio::write_line(io_units.isum, text + tag_ + fmt::I(++seq_, 4));
    }
    // Values five per card (fields of 14, two blanks), the last card padded with zeros.
    void values(const double* x, int n) {
        // Seven values give two cards, the second ending in three zeros; n = 0 gives none. A
        // reader therefore needs the count from the header to tell padding from data.
        for (int k = 0; k < n; k += 5) {
            std::string s;
            for (int m = k; m < k + 5; ++m) s += fmt::PE(m < n ? x[m] : 0.0, 14, 7);
            card(s + "  ");
        }
    }
    void header(int np, const std::string& name8) {
        card(fmt::PE(Mod_RadMesh.r(1), 14, 7) + fmt::PE(grid_param.hmesh, 14, 7) +
             fmt::PE(grid_param.bmesh, 14, 7) + fmt::PE(grid_param.tmesh, 14, 7) + fmt::I(np, 6) +
             "  " + fmt::A(name8, 8));
    }
    int seq() const { return seq_; }

  private:
    int seq_;
    std::string tag_;
};

// ---- the outputs -------------------------------------------------------------------------------

void two_electron(const std::vector<std::vector<int>>& reqs) {
    heading_page("Rk integrals", 0);
    const std::string head = fmt::X(25) + "Rk integrals";
    for (const auto& q : reqs) {
        // Entries 0-3 are the orbitals, 4 is k and 5 selects the integral: 0 for RKIRDF, otherwise
        // RKIMAG, which gets m with its sign. The sign also decides between the printed types "rm"
        // and "rmt".
        const int k = q[4], m = q[5];
        double val = 0.0;
        std::string type = "r";
        if (m != 0) {
            val = RKIMAG(q[0], q[1], q[2], q[3], k, m);
            type = m > 0 ? "rm" : "rmt";
        } else {
            val = RKIRDF(q[0], q[1], q[2], q[3], k);
        }
        table_row(fmt::X(5) + fmt::A(type, 3) + fmt::I(k, 2) + "(" + trimmed(q[0]) + "," +
                      trimmed(q[1]) + ";" + trimmed(q[2]) + "," + trimmed(q[3]) + ")" +
                      fmt::PE(val, 21, 7),
                  head);
    }
}

void one_electron(const std::vector<std::vector<int>>& reqs) {
    heading_page("One-electron integrals", 6);
    const std::string head = fmt::X(25) + "One-electron integrals";
    const FArray<jjqnum_rec, 1>& qn = Mod_deforbit.jjqnum;
    for (const auto& q : reqs) {
        // A nonzero third entry asks for all pairs i <= j from the first orbital upwards, and the
        // second label is then ignored. With 4 orbitals and a start at 3 the pairs are (3,3),
        // (3,4) and (4,4).
        const bool range = q[2] != 0;
        const int ihi = range ? norb() : q[0];
        for (int i = q[0]; i <= ihi; ++i)
            for (int j = range ? i : q[1]; j <= (range ? norb() : q[1]); ++j) {
                // Pairs of different kind get no row, even when the pair was asked for by name.
                if (qn(i).kind != qn(j).kind) continue;
                table_row(fmt::X(5) + "(" + trimmed(i) + ";" + trimmed(j) + ")" +
                              fmt::PE(AMORDF(i, j), 21, 7),
                          head);
            }
    }
}

// The pairs of an <r^k> request: (a, b), a range a <= i <= j, or the diagonal from a.
std::vector<std::pair<int, int>> moment_pairs(const std::vector<int>& q) {
    std::vector<std::pair<int, int>> p;
    // Only the single-pair form uses the second label. Starting at 3 of 4 orbitals, a positive
    // flag gives (3,3), (3,4), (4,4) and a negative one (3,3), (4,4).
    const int f = q[4];
    if (f == 0) {
        p.emplace_back(q[0], q[1]);
    } else if (f > 0) {
        for (int i = q[0]; i <= norb(); ++i)
            for (int j = i; j <= norb(); ++j) p.emplace_back(i, j);
    } else {
        for (int i = q[0]; i <= norb(); ++i) p.emplace_back(i, i);
    }
    return p;
}

// Tests convergence at the origin, taking |kappa| as the leading power of each orbital: the
// integrand goes as r^(|kappa_i| + |kappa_j| + k), and that exponent must exceed -1. For two
// orbitals with |kappa| = 1, k = -2 passes (sum 1) and k = -3 fails (sum 0).
bool moment_exists(int i, int j, int k) {
    const FArray<jjqnum_rec, 1>& qn = Mod_deforbit.jjqnum;
    return std::abs(qn(i).kappa) + std::abs(qn(j).kappa) + k + 1 > 0;
}

void moments(const std::vector<std::vector<int>>& reqs) {
    heading_page("Expectation values of r", 6);
    const std::string head = fmt::X(25) + "Expectation values of r";
    for (const auto& q : reqs) {
        const int k = q[2], m = q[3];
        for (const auto& [i, j] : moment_pairs(q)) {
            // Range and diagonal requests are not checked when read, so their divergent pairs are
            // dropped here without a report.
            if (!moment_exists(i, j, k)) continue;
            // With m = 0 one call gives P1P2 + Q1Q2. Otherwise the integral is summed over both
            // orders of the orbitals to give the symmetric P1Q2 + P2Q1 named in the row.
            const double val = m == 0 ? DSORDF(i, j, k, 1, 0.0)
                                      : DSORDF(i, j, k, 2, 0.0) + DSORDF(j, i, k, 2, 0.0);
            table_row(fmt::X(5) + " (P1" + (m == 0 ? "P2+Q" : "Q2+P") + "2Q1)" + " r**" +
                          fmt::I(k, 3) + fmt::X(5) + "for" + label(i) + " " + label(j) +
                          fmt::PE(val, 21, 7),
                      head);
        }
    }
}

void radial_functions() {
    for (int a = 1; a <= norb(); a += 2) {
        // With an odd number of orbitals the last page has b equal to a and shows a single
        // orbital.
        const int b = std::min(a + 1, norb());
        std::string head = fmt::X(8) + "R" + fmt::X(8);
        for (int i = a; i <= b; ++i)
            head += fmt::X(4) + label(i) + " LC " + fmt::X(4) + label(i) + " SC ";
        WR_TITL(true);
        table_row(head);
        // The longer orbital of the pair sets the number of rows; the shorter one is printed as 0
        // beyond its own np.
        const int n = std::max(Mod_OrbStore.wfpq(a).np, Mod_OrbStore.wfpq(b).np);
        for (int k = 1; k <= n; ++k) {
            std::string row = fmt::PE(Mod_RadMesh.r(k), 16, 6);
            for (int i = a; i <= b; ++i) {
                const wfpq_rec& w = Mod_OrbStore.wfpq(i);
                row += fmt::PE(k <= w.np ? w.p(k) : 0.0, 16, 6) + fmt::PE(k <= w.np ? w.q(k) : 0.0, 16, 6);
            }
            table_row(row, head);
        }
    }
}

// Sums occup (P^2 + Q^2) over the orbitals, on the mesh in rho and as an origin series in ser.
// Cards are written whatever the sign of c5, while the printed table needs c5 > 0. The return
// value is the last card number, from which orbital_cards continues.
int density(int c5) {
    const int npts = grid_param.npts;
    std::vector<double> rho(static_cast<std::size_t>(npts), 0.0);
    std::array<double, nser> ser{};
    int nmax = 0;
    for (int i = 1; i <= norb(); ++i) {
        const wfpq_rec& w = Mod_OrbStore.wfpq(i);
        nmax = std::max(nmax, w.np);
        for (int k = 1; k <= w.np; ++k)
            rho[static_cast<std::size_t>(k - 1)] += w.occup * (w.p(k) * w.p(k) + w.q(k) * w.q(k));
        const int ka = std::abs(Mod_deforbit.jjqnum(i).kappa);
        // Products of an orbital with |kappa| = 1 enter the series from m = 2, those with |kappa|
        // = 6 only from m = 12. Orbitals above 5 are left out of the series but remain in rho.
        if (ka > 5) continue;
        for (int m = 2 * ka; m <= nser; ++m)
            ser[static_cast<std::size_t>(m - 1)] +=
                w.occup * (PC1111_S(w.ap.data(), w.ap.data(), m, 2 * ka) +
                           PC1111_S(w.aq.data(), w.aq.data(), m, 2 * ka));
    }
    Cards cards(0);
    cards.card(listing_state.title.substr(0, kCardText));
    cards.header(nmax, " Density");
    cards.values(ser.data(), nser);
    cards.values(rho.data(), nmax);
    check_written(io_units.isum);
    if (c5 > 0) {
        WR_TITL(true);
        const std::string head = fmt::X(9) + "R" + fmt::X(12) + "Density" + fmt::X(3) + fmt::X(9) +
                                 "R" + fmt::X(12) + "Density";
        table_row(head);
        for (int k = 1; k <= nmax; k += 2) {
            std::string row;
            for (int m = k; m <= std::min(k + 1, nmax); ++m)
                row += fmt::PE(Mod_RadMesh.r(m), 16, 6) + fmt::PE(rho[static_cast<std::size_t>(m - 1)], 16, 6);
            table_row(row, head);
        }
    }
    return cards.seq();
}

void orbital_cards(const std::vector<int>& idx, int seq) {
    // No orbitals means no cards at all, not even the title card.
    if (idx.empty()) return;
    Cards cards(seq);
    cards.card(listing_state.title.substr(0, kCardText));
    for (const int i : idx) {
        const wfpq_rec& w = Mod_OrbStore.wfpq(i);
        // The header carries np, which tells how many P and Q values follow. The order is P
        // series, P, Q series, Q.
        cards.header(w.np, label(i));
        cards.values(w.ap.data(), nser);
        cards.values(w.p.data(), w.np);
        cards.values(w.aq.data(), nser);
        cards.values(w.q.data(), w.np);
    }
    check_written(io_units.isum);
}

void series_listing() {
    const std::string head = fmt::X(25) + "Expansion coefficients near origin";
    table_row(head);
    table_row("");
    table_row("");
    for (int i = 1; i <= norb(); ++i) {
        const wfpq_rec& w = Mod_OrbStore.wfpq(i);
        for (int comp = 0; comp < 2; ++comp) {
            const FArray<double, 1>& s = comp == 0 ? w.ap : w.aq;
            table_row("", head);
            std::string line = " " + label(i) + (comp == 0 ? " LC " : " SC ");
            for (int m = 1; m <= nser; ++m) {
                line += fmt::PE(s(m), 16, 7);
                // Four coefficients per line; continuation lines are indented by 13, the width of
                // the blank, label and " LC ". The test m < nser avoids an empty last line when
                // nser is a multiple of 4.
                if (m % 4 == 0 && m < nser) {
                    table_row(line, head);
                    line = fmt::X(13);
                }
            }
            table_row(line, head);
        }
    }
}

void potentials_file() {
    // Without the average-level tables (the stage stopped before they were set up) there are
    // no potentials to write.
    if (!Mod_CofAng.afgk.allocated()) return;
    Mod_ScfPot_t& P = Mod_ScfPot;
    const int n = norb(), npts = grid_param.npts, maxuse = grid_param.maxuse;
    allocate_checked(P.avs, "avs", nser, std::max(n, 1));
    allocate_checked(P.vs, "vs", npts, std::max(n, 1));
    // Must come after the two allocations and before the loop, which adds the nuclear part to what
    // is then in avs and vs and multiplies the sum by alpha.
    PODKRV(n);
    const double a = solver_state.alpha;
    auto e22 = [](double x) { return " " + fmt::E(x, 22, 15); };
    const int unit = io_units.isum;
    for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= nser; ++k) P.avs(k, i) = a * (origin_series.ser_v(k) + P.avs(k, i));
        for (int j = 1; j <= maxuse; ++j) P.vs(j, i) = a * (P.vs(j, i) + Mod_RadMesh.v(j));
        const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
        // Each orbital has its own block: this line, nser series coefficients, then npts lines of
        // r and potential.
        fio::write_line(unit, (fmt::ListLine() << static_cast<int>(std::lround(solver_state.zsolv))
                                               << q.n << q.kappa << npts)
                                  .str());
        for (int k = 1; k <= nser; ++k) fio::write_line(unit, e22(P.avs(k, i)));
        const FArray<double, 1>& r = Mod_RadMesh.r;
        for (int j = 1; j <= maxuse; ++j) fio::write_line(unit, e22(r(j)) + e22(P.vs(j, i)));
        // Mesh points past maxuse repeat the last computed value, or 0 if it is below the floor.
        // They are written out because the block's first line announces npts points.
        double t = P.vs(maxuse, i);
        if (t < kTailFloor) t = 0.0;
        for (int j = maxuse + 1; j <= npts; ++j) fio::write_line(unit, e22(r(j)) + e22(t));
    }
    check_written(unit);
    free_checked(P.vs, "vs");
    free_checked(P.avs, "avs");
}

void nuclear_potentials() {
    listing((fmt::ListLine() << "          r(a.u.)                 Nuclear Potential"
                             << "       Vac. Pol. Potential")
                .str());
    const bool fermi = nucleus_param.aferm > 0.0;
    bool significant = true;
    auto e22 = [](double x) { return " " + fmt::E(x, 22, 15); };
    for (int j = 1; j <= grid_param.maxuse; ++j) {
        const double r = Mod_RadMesh.r(j);
        double vn = Mod_RadMesh.vnuc(j), u = 0.0;
        if (significant) {
            // A positive aferm selects the Fermi-distribution routine, anything else the
            // homogeneous one. Both take r multiplied by the fixed factor, not by a value derived
            // from solver_state.alpha.
            u = fermi ? V11FER(r * kLightScaled) : V11HOM(r * kLightScaled);
            // With lvp_scf on, the vacuum polarisation is taken out of the vnuc value, so that the
            // two columns show the parts separately.
            if (run_options.lvp_scf) vn -= u;
            // At a ratio under 1e-15 the term hardly reaches the last digits of a double. The
            // present row still prints its u; all later rows print 0 and skip the costly
            // evaluation.
            if (std::abs(u / vn) < kVpNegligible) significant = false;
        }
        table_row(e22(r) + e22(vn) + e22(u));
    }
}

void screened_coulomb(double apar, double lambda) {
    WR_TITL(true);
    table_row(fmt::X(9) + "Calculating mean value of (apar * EXP ( - r / lambda))/r");
    table_row(fmt::X(9) + "Interaction strength apar = " + fmt::PE(apar, 15, 8));
    table_row(fmt::X(9) + "Interaction range  lambda = " + fmt::PE(lambda, 15, 8));
    Mod_RadMesh_t& M = Mod_RadMesh;
    // DSORDF receives neither apar nor lambda, so the potential reaches it through sp and ser_sp.
    // Both are overwritten here and must be complete before the loop over orbitals.
    for (int j = 1; j <= grid_param.npts; ++j) M.sp(j) = apar * std::exp(-M.r(j) / lambda) / M.r(j);
    origin_series.ser_sp(1) = apar;
    // Taylor coefficients of apar exp(-r/lambda), each found from the one before. For apar = 1 and
    // lambda = 2 they are 1, -0.5, 0.125 and so on; the division by r shifts each power down by
    // one.
    for (int k = 1; k < nser; ++k) origin_series.ser_sp(k + 1) = -origin_series.ser_sp(k) / (k * lambda);
    for (int i = 1; i <= norb(); ++i)
        table_row(fmt::X(9) + label(i) + fmt::X(5) + fmt::PE(DSORDF(i, i, 0, -1, -1.0), 15, 8));
}

}  // namespace

void UWFRDF(bool first) {
    TraceState& t = Mod_TracErr;
    // Saved because the request handling resets the shared error count repeatedly.
    const int nerr_entry = t.nerr;
    Requests rq(first);
    FArray<int, 1> num;
    allocate_checked(num, "num", 2 * std::max(norb(), 4));

    std::vector<int> c(kCounts, 0);
    if (first) {
        int at_end = 0;
        // A list that ends early leaves the remaining counts at 0, which turns those outputs off:
        // "1 0 2" asks only for the first and third kinds.
        for (int k = 0; k < kCounts && at_end == 0; ++k) {
            int v = 0;
            REC_1I(v, 0, at_end);
            if (at_end == 0) c[static_cast<std::size_t>(k)] = v;
        }
        if (at_end == 0) {  // ten counts: the closing ":" follows
            int nlen = 0;
            FIN_CH(at_end, 0, nlen);
        }
        rq.put(c);
    } else {
        c = rq.get(kCounts);
    }

    // For the three integral kinds the count is merely a switch; the number of requests is set by
    // where the list ends.
    if (c[0] != 0) {
        const auto reqs = request_list(rq, 4, 2, "for 2 electron integral orbital label not found",
                                       [](const std::vector<int>& q) {
                                           if (q[4] < 0)
                                               WR_ERI(false, true, "k", q[4],
                                                      "value of k for 2 electron integrals is <0");
                                       });
        two_electron(reqs);
    }
    if (c[1] != 0) {
        const auto reqs = request_list(rq, 2, 1, "for 1 electron integral orbital label not found",
                                       [](const std::vector<int>&) {});
        one_electron(reqs);
    }
    if (c[2] != 0) {
        const auto reqs = request_list(rq, 2, 3, "for 1 electron integral orbital label not found",
                                       [](const std::vector<int>& q) {
                                           // Entry 4 is the range flag. Only a single named pair
                                           // is checked here, so that a divergent one is reported;
                                           // moments tests the pairs of the other forms itself.
                                           if (q[4] != 0) return;
                                           if (!moment_exists(q[0], q[1], q[2]))
                                               WR_ERI(false, true, "k", q[2],
                                                      "For r**n integrals, value of k is in error");
                                       });
        moments(reqs);
    }
    t.nerr = 0;
    if (c[3] != 0) radial_functions();
    int seq = 0;
    if (c[4] != 0) seq = density(c[4]);
    if (c[5] > 0) {
        std::vector<int> idx;
        if (first) {
            // A count of at least norb means every orbital, and no labels are read from the deck.
            if (c[5] >= norb()) {
                for (int i = 1; i <= norb(); ++i) idx.push_back(i);
            } else {
                for (int k = 0; k < c[5]; ++k) {
                    std::string lab;
                    if (!next_label(lab)) break;
                    const int i = find_orbital(lab);
                    // An unknown label still uses up one of the c[5] places; the others are
                    // printed as usual.
                    if (i == 0) {
                        WR_ERL(false, true, "labeli", lab, "for radial wavefunctions, orbital label not found");
                        t.nerr = 0;
                        continue;
                    }
                    idx.push_back(i);
                }
            }
            // The number stored is that of the orbitals found, not c[5]. When it is 0 no index
            // record follows, which the nf > 0 test on later passes matches.
            rq.put({static_cast<int>(idx.size())});
            if (!idx.empty()) rq.put(idx);
        } else {
            const int nf = rq.get(1)[0];
            if (nf > 0) idx = rq.get(static_cast<std::size_t>(nf));
        }
        orbital_cards(idx, seq);
    }
    if (c[6] != 0) series_listing();
    if (c[7] != 0) potentials_file();
    if (c[8] != 0) nuclear_potentials();
    if (c[9] != 0) {
        // The starting values stay in force for whatever the deck does not supply. The pair is
        // stored after reading, so later passes use the same numbers.
        double apar = 1.0, lambda = 1.0;
        if (first) {
            int nrep = 1, at_end = 0;
            REC_NR(apar, nrep, 0, at_end);
            if (at_end == 0) REC_NR(lambda, nrep, 0, at_end);
            rq.put_reals(apar, lambda);
        } else {
            const auto v = rq.get_reals();
            apar = v[0];
            lambda = v[1];
        }
        screened_coulomb(apar, lambda);
    }
    // Only the first pass writes to the scratch unit, so only then is there anything to check.
    if (first) check_written(io_units.iscr_scfin);
    free_checked(num, "num");
    t.nerr = nerr_entry;
}

}  // namespace krv
