// Spin-orbital codes, marker expansion, maximum coincidence of two determinants and the
// determinant printers.
#include "Prg_KWRVZOQ/configurations/determinants.h"

#include <cstdlib>
#include <utility>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"

namespace krv {

namespace {

// Aligns pairs of Slater determinants, expands closed-subshell markers and prints determinants.
// Each comparison walks the positions of deta, swaps the matching entry of detb into the same
// position and counts a phase. Three of them also note the positions without a partner, from which
// move_differences lays out the result behind and at the front of detb. Quantum numbers come from
// the shared table Mod_deforbit through orbital_record. PRT_CFGDET splits an expansion into
// open-shell electrons and markers and calls SET_DET repeatedly until a determinant is written
// out.
constexpr int kMaxDiff = 2;  // differences any comparison can record (npart <= 2)

// Particle data of an orbital index; a marker or an index outside the table has none, so a
// transposition involving it never counts.
inline const jjqnum_rec* orbital_record(int iorb) {
    // The result points into the table itself, so it must not be kept across a reallocation of
    // jjqnum.
    if (iorb <= 0 || iorb > Mod_deforbit.jjqnum.ubound()) return nullptr;
    return &Mod_deforbit.jjqnum(iorb);
}
inline bool spin_half(int iorb) {
    const jjqnum_rec* r = orbital_record(iorb);
    return r != nullptr && r->spin == 1;
}
inline bool same_pair(spin_orb_pair a, spin_orb_pair b) { return a.iorb == b.iorb && a.m2 == b.m2; }

// The bound protects the local pos arrays of kMaxDiff + 1 entries: a comparison returns as soon as
// ndiff exceeds npart, before it stores a position, so npart = 2 fills at most pos[0] and pos[1].
void check_npart(int npart, const char* routine) {
    if (npart > 2 || npart < 0) {
        NameGuard guard(routine);
        WR_ERI(true, true, "npart", npart, "Only 1- or 2-electron operators can be considered");
    }
}

// Step 4 of every comparison: differing entries of detb to the front, those of deta behind n.
template <class T>
void move_differences(const FArray<T, 1>& deta, FArray<T, 1>& detb, int n, int ndiff,
                      const int* pos) {
    // The positions in pos ascend and pos[k-1] >= k, so a swap into slot k never disturbs a
    // difference placed earlier or still to come. With n = 4 and differences at 2 and 4, detb(5)
    // and detb(6) take deta(2) and deta(4), while detb(2) goes to slot 1 and detb(4) to slot 2.
    // These swaps only arrange storage and are not counted in the phase.
    for (int k = 1; k <= ndiff; ++k) {
        detb(n + k) = deta(pos[k - 1]);
        std::swap(detb(k), detb(pos[k - 1]));
    }
}

}  // namespace

void PACKAM(int32_t& code, int iorb, int m2, int sign) {
    // Orbital 3 with 2m = -1 gives 3003 - 1 + 499 = 3501. A 2m above 501 would spill into the next
    // orbital: 2m = 502 gives 4004, which unpacks as orbital 4.
    code = iorb * kCodeSlots + m2 + kCodeM2Shift;
    if (sign == -1) code = -code;
}

void UNPAAM(int32_t code, int& iorb, int& m2, int& sign) {
    // The sign must come off first, because C++ division and remainder of a negative code would
    // give a negative orbital and a wrong 2m. For -3501: 3501 / 1001 = 3, remainder 498, 2m = -1,
    // sign = -1.
    const int32_t a = std::abs(code);
    iorb = a / kCodeSlots;
    m2 = a % kCodeSlots - kCodeM2Shift;
    sign = code < 0 ? -1 : 1;
}

void PACBAM_ST(FArray<spin_orb_pair, 1>& det, spin_orb_pair pair, int& n, int ilim) {
    // The pair is stored before its type is tested, so det needs room for entry n+1 even when the
    // marker is then dropped.
    ++n;
    det(n) = pair;
    if (pair.iorb > 0) return;
    --n;
    const int o = -pair.iorb;
    // With ilim = 5 the markers of orbitals 1 to 4 vanish and that of orbital 5 is expanded. An
    // orbital half of 0 adds nothing, as it has no record.
    if (ilim != 1 && o < ilim) return;
    const jjqnum_rec* r = orbital_record(o);
    if (r == nullptr) return;
    if (r->spin == 0) {
        det(++n) = spin_orb_pair{static_cast<int16_t>(o), 0};
        return;
    }
    // Projections are appended in ascending 2m, for jj2 = 3 as -3, -1, 1, 3, whereas the
    // determinant table lists them in descending order.
    for (int m2 = -r->jj2; m2 <= r->jj2; m2 += 2) det(++n) = spin_orb_pair{static_cast<int16_t>(o), static_cast<int16_t>(m2)};
}

void DET_COMP(const FArray<spin_orb_pair, 1>& deta, FArray<spin_orb_pair, 1>& detb, int n,
              int npart, int& ndiff, int& iphase) {
    check_npart(npart, "det_comp");
    iphase = 1;
    ndiff = 0;
    int pos[kMaxDiff + 1];
    for (int i = 1; i <= n; ++i) {
        const spin_orb_pair a = deta(i);
        // The search starts at 1, not at i, because a position passed over as a difference may
        // still hold a later partner. With deta = (A, B) and detb = (B, X), A is missing, then B
        // is found at j = 1 and swapped to position 2, which leaves X at the noted position 1.
        int j = 1;
        while (j <= n && !same_pair(detb(j), a)) ++j;
        if (j <= n) {
            if (j != i) {
                // Only a real move counts, and only for a spin-1/2 orbital, since exchanging other
                // particles does not change the sign.
                if (spin_half(a.iorb)) iphase = -iphase;
                std::swap(detb(i), detb(j));
            }
        } else {
            ++ndiff;
            if (ndiff > npart) return;
            pos[ndiff - 1] = i;
        }
    }
    move_differences(deta, detb, n, ndiff, pos);
}

void DET_CHK(const FArray<spin_orb_pair, 1>& deta, FArray<spin_orb_pair, 1>& detb, int n,
             int npart, int& ndiff, double& coef) {
    check_npart(npart, "det_chk");
    ndiff = 0;
    int pos[kMaxDiff + 1];
    for (int i = 1; i <= n; ++i) {
        const spin_orb_pair a = deta(i);
        // An entry of deta without a record, such as a marker, can match nothing here and is
        // counted as a difference.
        const jjqnum_rec* ra = orbital_record(a.iorb);
        int j = 1;
        for (; j <= n; ++j) {
            const spin_orb_pair b = detb(j);
            // The orbital index is not compared, since the same n and kappa can stand under
            // different indices in the table.
            if (b.m2 != a.m2) continue;
            const jjqnum_rec* rb = orbital_record(b.iorb);
            if (ra != nullptr && rb != nullptr && ra->n == rb->n && ra->kappa == rb->kappa) break;
        }
        if (j <= n) {
            if (j != i) {
                // The record of detb(j) has to be fetched before the swap below puts another entry
                // there.
                const jjqnum_rec* rb = orbital_record(detb(j).iorb);
                if (ra != nullptr && ra->spin == 1 && rb != nullptr && rb->kind == ra->kind)
                    coef = -coef;
                std::swap(detb(i), detb(j));
            }
        } else {
            ++ndiff;
            if (ndiff > npart) return;
            pos[ndiff - 1] = i;
        }
    }
    move_differences(deta, detb, n, ndiff, pos);
}

void DET_SAME(const FArray<spin_orb_pair, 1>& deta, FArray<spin_orb_pair, 1>& detb, int n,
              int& isame, int& iphase) {
    // The result starts as a match and the first missing entry turns it to 0. On that return detb
    // is partly reordered and iphase covers only the swaps made so far, so neither should be used.
    isame = -1;
    iphase = 1;
    for (int i = 1; i <= n; ++i) {
        const spin_orb_pair a = deta(i);
        int j = 1;
        while (j <= n && !(detb(j).iorb == a.iorb && (a.iorb <= 0 || detb(j).m2 == a.m2))) ++j;
        if (j > n) {
            isame = 0;
            return;
        }
        if (j != i) {
            // A moved marker stands for a whole subshell; no caller moves one, and its phase is
            // left at +1 (orbital_record never reads an index <= 0).
            if (spin_half(a.iorb)) iphase = -iphase;
            std::swap(detb(i), detb(j));
        }
    }
}

void CHKDET(const FArray<int32_t, 1>& deta, FArray<int32_t, 1>& detb, int n, int npart, int& ndiff,
            double& coef) {
    check_npart(npart, "chkdet");
    ndiff = 0;
    int phase = 1;
    int pos[kMaxDiff + 1];
    for (int i = 1; i <= n; ++i) {
        const int32_t a = deta(i);
        int j = 1;
        while (j <= n && detb(j) != a) ++j;
        if (j <= n) {
            if (j != i) {
                // The sign belongs to the comparison, so 3501 and -3501 are different entries. It
                // is removed only to recover the orbital, here 3501 / 1001 = 3.
                const jjqnum_rec* ri = orbital_record(std::abs(a) / kCodeSlots);
                const jjqnum_rec* rj = orbital_record(std::abs(deta(j)) / kCodeSlots);
                if (ri != nullptr && ri->spin == 1 && rj != nullptr && rj->kind == ri->kind)
                    phase = -phase;
                std::swap(detb(i), detb(j));
            }
        } else {
            ++ndiff;
            if (ndiff > npart) return;
            pos[ndiff - 1] = i;
        }
    }
    move_differences(deta, detb, n, ndiff, pos);
    if (phase < 0) coef = -coef;
}

void SET_DET(const FArray<std::string, 1>& labels, const FArray<spin_orb_pair, 1>& det, int n,
             int& pos, std::string& text, int ltext) {
    if (pos < 0) pos = 0;
    // The text is filled with ltext blanks first, so the result has full width however few items
    // fit.
    text.assign(static_cast<std::size_t>(ltext > 0 ? ltext : 0), ' ');
    int used = 0;
    for (int i = pos + 1; i <= n; ++i) {
        std::string item = "(";
        for (char c : labels(i))
            if (c != ' ') item += c;
        item += ')';
        const int m2 = det(i).m2;
        item += m2 > 0 ? '+' : '-';
        item += std::to_string(std::abs(m2));
        // An item is never split: the call ends with pos at the last one written, and the next
        // call resumes there. "(2p-)+1" takes 7 characters, so seven such items fit into 50 and an
        // eighth would need 56.
        if (used + static_cast<int>(item.size()) > ltext) return;
        text.replace(static_cast<std::size_t>(used), item.size(), item);
        used += static_cast<int>(item.size());
        pos = i;
    }
}

void PRT_CFGDET(int ncsf, const FArray<int32_t, 2>& idetcf, const FArray<int32_t, 1>& iordet,
                const FArray<spin_orb_pair, 1>& defdet, const FArray<std::string, 1>& labels,
                const FArray<double, 1>& cdet, FArray<spin_orb_pair, 1>& work) {
    NameGuard guard("prt_cfgdet");
    constexpr int kCoefPerLine = 4;
    constexpr int kClosedPerLine = 7;
    for (int i = 1; i <= ncsf; ++i) {
        listing("");
        listing(" Wave function for configuration" + fmt::I(i, 5));
        const int first = idetcf(1, i);
        const int nd = idetcf(2, i);
        const int c0 = idetcf(3, i);
        // An equal determinant offset means that both functions share one stored expansion, so
        // only the coefficients differ and need printing.
        if (i > 1 && first == idetcf(1, i - 1)) {
            listing_state.nline += nd / kCoefPerLine + 2;
            WR_TITL(false);
            std::string line = " Same determinants as previous configuration with coefficients";
            for (int k = 1; k <= nd; ++k) {
                if (k > 1 && (k - 1) % kCoefPerLine == 0) {
                    listing(line);
                    line.clear();
                }
                line += fmt::ES(cdet(c0 + k), 17, 8);
            }
            listing(line);
        } else {
            for (int k = 1; k <= nd; ++k) {
                const int d = first + k;
                int nw = 0;
                // The extra element keeps the array non-empty for a determinant without entries.
                FArray<std::string, 1> lab(iordet(d + 1) - iordet(d) + 1);
                for (int e = iordet(d) + 1; e <= iordet(d + 1); ++e) {
                    // Markers are left out here and gathered after the expansion in the
                    // closed-shell line.
                    if (defdet(e).iorb < 0) continue;
                    work(++nw) = defdet(e);
                    lab(nw) = defdet(e).iorb > 0 ? labels(defdet(e).iorb) : std::string(8, ' ');
                }
                if (nw == 0) continue;
                int pos = 0;
                std::string text;
                bool firstline = true;
                while (pos < nw) {
                    const int before = pos;
                    SET_DET(lab, work, nw, pos, text, kDetTextWidth);
                    if (firstline)
                        listing(fmt::X(10) + fmt::ES(cdet(c0 + k), 17, 8) + " * " + text);
                    else
                        listing(fmt::X(30) + text);
                    firstline = false;
                    WR_TITL(false);
                    // An item wider than the text width would never advance pos, and without this
                    // test the loop would not end.
                    if (pos == before) break;
                }
            }
        }
        // Closed subshells of the function's first determinant.
        std::string line;
        int ncl = 0;
        // The offset first counts the determinants stored before this function, so its own first
        // one is first + 1, with entries iordet(first+1)+1 to iordet(first+2).
        for (int e = iordet(first + 1) + 1; e <= iordet(first + 2); ++e) {
            if (defdet(e).iorb > 0) continue;
            const int o = -defdet(e).iorb;
            const std::string lab = o > 0 ? labels(o) : std::string(8, ' ');
            if (ncl == 0) line = " With closed shells ";
            else if (ncl % kClosedPerLine == 0) {
                listing(line);
                line = fmt::X(20);
            }
            line += fmt::A(lab, 8);
            ++ncl;
        }
        if (ncl > 0) {
            listing_state.nline += ncl / kClosedPerLine + 1;
            WR_TITL(false);
            listing(line);
        }
    }
}

}  // namespace krv
