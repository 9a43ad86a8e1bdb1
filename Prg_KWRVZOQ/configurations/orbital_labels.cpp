// Orbital labels: deck readers (GET_LA, GET_OR, GET_OQN), the LS decoder GETQN_LS, the label
// builder SET_OR and the configuration/label-list writers SET_CF, SET_CF_NSP, SET_BP.
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"

#include <climits>
#include <cstdlib>

#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"

namespace krv {

namespace {

// Decimal digits accumulate saturating here, so an absurdly long digit string fails the range
// checks instead of overflowing.
constexpr int kDigitCap = 99999999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The position in kLetters is l itself; because j is skipped there, k gives 7. A result of -1
// tells the caller that the character is no orbital letter.
int letter_l(char c) {
    const auto p = kLetters.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

// Reads the decimal digits of s starting at 0-based position pos; pos is left after them.
// Returns the number of digits read; value saturates at kDigitCap.
int read_digits(std::string_view s, std::size_t& pos, int& value) {
    value = 0;
    int count = 0;
    while (pos < s.size() && is_digit(s[pos])) {
        // Stopping at kDigitCap / 10 keeps the product within int: 9999998 followed by 9 gives
        // 99999989, while a value of 9999999 or more goes to the cap and stays there.
        value = value >= kDigitCap / 10 ? kDigitCap : value * 10 + (s[pos] - '0');
        ++pos;
        ++count;
    }
    return count;
}

// Set mark of a label: "@" the exotic particle, a digit an orbital set; anything else none.
bool set_mark(char c, int& dif) {
    // On a false return dif keeps its value, so callers set dif to 0 first and may ignore the
    // result.
    if (c == '@') {
        dif = kDifExotic;
        return true;
    }
    if (is_digit(c)) {
        dif = c - '0';
        return true;
    }
    return false;
}

// The long long parameter lets even INT_MIN be negated without overflow. The sign is dropped, so
// callers write it themselves.
std::string digits_of(long long v) { return std::to_string(v < 0 ? -v : v); }

std::string squeeze(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// Label and field errors end the run: the message in the routine's frame, then the deck record
// with the offending field marked.
[[noreturn]] void field_error(std::string_view routine, std::string_view message) {
    // Callers set ierr and then rely on this not returning; they have no return of their own after
    // the call, and the code below them assumes a valid field.
    NameGuard guard(routine);
    WR_ERX(false, true, routine, message);
    FIN_PL();
}

[[noreturn]] void lk_range_error(std::string_view routine, int lk) {
    NameGuard guard(routine);
    WR_ERI(false, true, "lk", lk, "Error for the orbital quantum number");
    FIN_PL();
}

// Shared body of SET_CF and SET_CF_NSP. It is resumable: istart comes in as the last orbital
// already handled and moves on only when an orbital is written or skipped, so a repeated call
// continues with the next one.
void write_cf(std::span<const std::string> labels, std::span<const int> iocc, int nend,
              int& istart, std::string& text, int ltext, int mode, bool blank_between) {
    text.assign(static_cast<std::size_t>(ltext > 0 ? ltext : 0), ' ');
    if (istart < 0) istart = 0;
    int pos = 0;  // characters used so far
    for (int i = istart + 1; i <= nend; ++i) {
        const int occ = iocc[static_cast<std::size_t>(i - 1)];
        if (mode != 1 && occ < 0) {
            // Skipped orbitals count as handled; otherwise a tail of negative occupations would
            // keep istart below nend and the caller would go on calling.
            istart = i;
            continue;
        }
        std::string item = "(" + squeeze(labels[static_cast<std::size_t>(i - 1)]) + ")";
        // Mode 1 puts the sign before the magnitude: occupation 3 gives (2p)+3 and -2 gives
        // (2p)-2.
        if (mode == 1) item += occ > 0 ? "+" : "-";
        item += digits_of(occ);
        const int end = pos + static_cast<int>(item.size());
        // With ltext 12, (2s)2 ends at 5 and a second item of five characters after the blank
        // would end at 11, above 10, so it waits for the next call. ltext must exceed the longest
        // item by at least two, or istart does not advance.
        if (end > ltext - 2) return;
        text.replace(static_cast<std::size_t>(pos), item.size(), item);
        pos = end + (blank_between ? 1 : 0);
        istart = i;
    }
}

}  // namespace

// Only the first and last characters are tested. The first selects the code by its place in
// kRareGasFirst: kr has k at index 2 and gives -3, rn has r at index 4 and gives -5.
int rare_gas_code(std::string_view field) {
    if (field.empty()) return 0;
    const auto first = kRareGasFirst.find(field.front());
    if (first == std::string_view::npos) return 0;
    if (kRareGasLast.find(field.back()) == std::string_view::npos) return 0;
    return -static_cast<int>(first) - 1;
}

void GET_LA(std::string& label, int& istat, int& ierr) {
    istat = 1;
    ierr = 0;
    while (istat > 0) {
        int nlen = 0;
        FIN_CH(istat, 0, nlen);
    }
    if (istat == -1) return;
    const std::string field = current_field();
    const bool star = !field.empty() && field.back() == '*';
    // Column 8 is reserved for the star, so a field without one has only seven columns. Thus 2p
    // starts at offset 5 and 2p* also starts at offset 5, which keeps the letters in the same
    // column.
    const std::size_t room = star ? kLabelLen : kLabelLen - 1;
    if (field.size() > room) {
        ierr = 1;
        field_error("get_la", " Length of orbital label is too large");
    }
    label.assign(kLabelLen, ' ');
    label.replace(room - field.size(), field.size(), field);
}

// Parses from left to right: digits of n, then the l part with an optional set mark, then the
// occupation. lend carries the start of the occupation from whichever l form was found to the
// common checks at the end.
void GET_OR(std::string& labw8, int& nq, int& lk, int& dif, int& iocc, int mode, int& istat,
            int& ierr) {
    ierr = 0;
    int nlen = 0;
    FIN_CH(istat, 0, nlen);
    if (istat != 0) return;
    const std::string f = current_field();
    if (input_buffer.inplab == "core") {
        // Orbital fields begin with a digit, which is not in kRareGasFirst, so they get code 0
        // here and go on to the normal parsing even in a core record.
        const int code = rare_gas_code(f);
        if (code != 0) {
            iocc = code;
            return;
        }
    }
    const bool rel = mode == kModeRel;
    std::size_t pos = 0;
    int n = 0;
    read_digits(f, pos, n);
    nq = n;
    if (n <= 0) {
        ierr = 1;
        field_error("get_or", "Error for the principal quantum number (i.e. < or =0)");
    }
    if (pos >= f.size()) {
        ierr = 1;
        field_error("get_or", "Error in orbital definition, nothing after principal quantum numb.");
    }
    dif = 0;
    // Both starting values are outside the allowed range (kappa 0, l -1), so a sign without digits
    // or an unknown character is caught by the range check below.
    lk = rel ? 0 : -1;
    const char c = f[pos];
    std::size_t lend = pos;  // 0-based position just after the l part
    if (c == '+' || c == '-') {
        std::size_t p = pos + 1;
        int v = 0;
        if (read_digits(f, p, v) > 0) lk = c == '-' ? -v : v;
        if (p >= f.size()) {
            lend = f.size();
        } else if ((f[p] == '[' || f[p] == ']')) {
            if (p + 1 < f.size()) set_mark(f[p + 1], dif);
            // For 25-22[1]6 this points at the 6. If the field stops before the closing bracket,
            // lend runs past the end and is reported as ierr 3 before it is used as an index.
            lend = p + 3;  // bracket, mark, closing bracket
        } else {
            lend = p + 1;  // one-character separator
        }
    } else if (letter_l(c) >= 0) {
        const int l = letter_l(c);
        lk = l;
        lend = pos + 1;
        const std::size_t br = f.find_first_of("[]", pos + 1);
        if (br != std::string::npos) {
            // In the letter form the mark stands directly after the letter and before the bracket:
            // 2p1]4 gives dif 1 and occupation 4.
            if (pos + 1 < f.size()) set_mark(f[pos + 1], dif);
            lend = br + 1;
        }
        if (rel) {
            // A star leaves kappa = l, no star makes it -(l + 1): 2p* gives 1 and 2p gives -2. For
            // s* kappa stays 0 and fails the range check.
            if (lend < f.size() && f[lend] == '*')
                ++lend;
            else
                lk = -(l + 1);
        }
    } else {
        lend = pos + 1;
    }
    int maxocc = 0;
    bool ok_range;
    if (!rel) {
        ok_range = lk >= 0 && lk < n;
        // A full LS shell holds 4l + 2 particles, 6 for p. The relativistic branch uses 2|kappa|,
        // which is 2j + 1: 2 for 2p* and 4 for 2p. Even a saturated lk fits in int here.
        maxocc = 4 * lk + 2;
    } else {
        ok_range = lk != 0 && std::abs(lk) <= n;
        maxocc = 2 * std::abs(lk);
    }
    if (!ok_range) {
        ierr = 2;
        lk_range_error("get_or", lk);
    }
    if (lend > f.size()) {
        ierr = 3;
        field_error("get_or", "Error occupation number not given");
    }
    std::size_t p = lend;
    int occ = 0;
    // With no digits left occ stays 0, so a bare label such as 2p is accepted as an empty orbital.
    // Trailing characters leave p short of the end and give ierr 4.
    read_digits(f, p, occ);
    if (p != f.size()) {
        ierr = 4;
        field_error("get_or", "Error in the field of the occupation number");
    }
    if (occ > maxocc) {
        ierr = 5;
        field_error("get_or", "Error for the occupation number");
    }
    iocc = occ;
    if (dif == kDifExotic && nucleus_param.iparti < 0) {
        ierr = 6;
        field_error("get_or", " Exotic particle label used but not defined");
    }
    labw8.assign(kLabelLen, ' ');
    // n is at least 1 here, so SET_OR builds the label from the numbers alone and does not need an
    // incoming name.
    SET_OR(labw8, nq, lk, dif, mode);
}

void GETQN_LS(std::string_view label, int& nq, int& l, int& dif, int& ierr) {
    // Removing the blanks puts n at position 0 whatever the alignment; the resize then restores
    // the eight columns, cutting anything longer.
    std::string w = squeeze(label);
    w.resize(kLabelLen, ' ');
    ierr = 0;
    std::size_t pos = 0;
    int n = 0;
    read_digits(w, pos, n);
    nq = n;
    if (n <= 0) {
        ierr = 1;
        field_error("getqn_ls", "Error for the principal quantum number (i.e. < or =0)");
    }
    if (pos >= w.size()) {
        ierr = 1;
        field_error("getqn_ls",
                    "Error in orbital definition, not able to find principal quantum numb.");
    }
    dif = 0;
    l = -1;
    const char c = w[pos];
    // Only the plus sign is accepted, since an LS l is not negative and SET_OR writes a plus for
    // it: 25+21 decodes to n 25, l 21.
    if (c == '+') {
        std::size_t p = pos + 1;
        int v = 0;
        if (read_digits(w, p, v) > 0) l = v;
        if (p + 1 < w.size() && (w[p] == '[' || w[p] == ']')) set_mark(w[p + 1], dif);
    } else if (letter_l(c) >= 0) {
        l = letter_l(c);
        if (pos + 1 < w.size() && w[pos + 1] != ' ') set_mark(w[pos + 1], dif);
    } else {
        ierr = 2;
        field_error("getqn_ls", "Error in orbital definition, not able to find orbital quantum numb.");
    }
    if (l < 0 || l >= n) {
        ierr = 2;
        lk_range_error("getqn_ls", l);
    }
}

void GET_OQN(std::string& label, int& nq, int& kappa, int& jj2, int& ll2, int& dif, int& ipos,
             int& istat, int& ierr) {
    GET_LA(label, istat, ierr);
    dif = 0;
    // On an end record only dif has been set; the other quantum numbers keep the caller's values.
    if (ierr != 0 || istat != 0) return;
    int l = kMaxLetterL + 1;
    ipos = 0;
    // The search runs in order of l, not of column, so if a label holds several orbital letters
    // the one with the lowest l is taken.
    for (int il = 0; il <= kMaxLetterL; ++il) {
        const auto p = label.find(kLetters[static_cast<std::size_t>(il)]);
        if (p != std::string::npos) {
            l = il;
            ipos = static_cast<int>(p) + 1;
            break;
        }
    }
    if (ipos > 0) {
        // n stands in the two columns before the letter (read as I2: blanks count as nothing).
        // A letter in column 1 or 2 leaves no such columns; a non-digit there is no number.
        bool ok = ipos >= 3;
        int n = 0;
        if (ok) {
            for (int col = ipos - 2; col <= ipos - 1; ++col) {
                const char ch = label[static_cast<std::size_t>(col - 1)];
                // For the label of 10d the letter is in column 7 and columns 5 and 6 give n = 10.
                // Two blanks give n = 0 without an error.
                if (ch == ' ') continue;
                if (!is_digit(ch)) {
                    ok = false;
                    break;
                }
                n = 10 * n + (ch - '0');
            }
        }
        if (!ok) {
            ierr = 2;
            NameGuard guard("get_oqn");
            WR_ERL(false, true, "label", label,
                   " No principal quantum number in the two columns before the orbital letter");
            FIN_PL();
        }
        nq = n;
    }
    if (label.find('*') != std::string::npos) {
        // The star marks j = l - 1/2: 2p* gives kappa 1 and 2j = 1, while 2p gives kappa -2 and 2j
        // = 3.
        kappa = l;
        jj2 = 2 * l - 1;
    } else {
        kappa = -(l + 1);
        jj2 = 2 * l + 1;
    }
    ll2 = 2 * l;
}

void SET_OR(std::string& label, int nq, int lk, int dif, int mode) {
    NameGuard guard("set_or");
    // label is both input and output, so the incoming name must be saved before the blanks
    // overwrite it; the n = 0 branch at the end reads it.
    const std::string lbwork = label;
    label.assign(kLabelLen, ' ');
    const int l = l_of_lk(lk);
    const bool marked = (dif >= 1 && dif <= 9) || dif == kDifExotic;
    const char mark = dif == kDifExotic ? '@' : static_cast<char>('0' + (marked ? dif : 0));
    auto put = [&label](int col, char ch) {
        if (col >= 1 && col <= kLabelLen) label[static_cast<std::size_t>(col - 1)] = ch;
    };
    int nend;  // last column of the n part
    if (l <= kMaxLetterL) {
        // The l part is placed first, from the right, and nend then tells how far the n part may
        // reach. A marked label moves the letter to column 5 to leave 6 and 7 for the mark and
        // bracket.
        const int lcol = marked ? 5 : 7;
        put(lcol, kLetters[static_cast<std::size_t>(l)]);
        if (marked) {
            put(6, mark);
            put(7, ']');
        }
        if (mode == kModeRel && lk > 0) put(8, '*');
        nend = lcol - 1;
        if (nq == 0) {
            // The underscore separates a name from the letter: fre with p* puts it in column 6 and
            // the name in columns 3 to 5.
            put(nend, '_');
            --nend;
        }
    } else {
        const std::string dg = digits_of(lk);
        const int dend = marked ? 5 : 8;
        const int dstart = dend - static_cast<int>(dg.size()) + 1;
        if (marked) {
            put(6, '[');
            put(7, mark);
        }
        // The sign needs the column before the digits and n the ones before that. A marked
        // two-digit lk starts at column 4 and leaves columns 1 and 2 for n; three digits would
        // start at 3 and are refused.
        if (dstart <= 3) {
            WR_ERI(false, true, "lkq", lk, " Not enough space to store orbital quantum number");
            return;
        }
        for (std::size_t k = 0; k < dg.size(); ++k) put(dstart + static_cast<int>(k), dg[k]);
        // This form has no star, so the sign alone separates the two kappa values of one l.
        put(dstart - 1, lk >= 0 ? '+' : '-');
        nend = dstart - 2;
    }
    if (nq > 0) {
        const std::string dg = digits_of(nq);
        const int start = nend - static_cast<int>(dg.size()) + 1;
        if (start < 1) {
            WR_ERI(false, true, "nq", nq, " Not enough space to store principal quantum number");
            return;
        }
        for (std::size_t k = 0; k < dg.size(); ++k) put(start + static_cast<int>(k), dg[k]);
    } else if (nq == 0) {
        if (nend <= 2)
            WR_ERL(false, true, "lbwork", lbwork, " Not enough space to store orbital label");
        const std::string name = squeeze(lbwork);
        int col = nend;
        // The name is copied from its last character backwards, so one that is too long loses its
        // beginning.
        for (auto it = name.rbegin(); it != name.rend() && col >= 1; ++it, --col) put(col, *it);
    }
}

void SET_CF(std::span<const std::string> labels, std::span<const int> iocc, int nend, int& istart,
            std::string& text, int ltext, int mode) {
    write_cf(labels, iocc, nend, istart, text, ltext, mode, true);
}

void SET_CF_NSP(std::span<const std::string> labels, std::span<const int> iocc, int nend,
                int& istart, std::string& text, int ltext, int mode) {
    write_cf(labels, iocc, nend, istart, text, ltext, mode, false);
}

// Both texts are filled with one shared pos, which also advances over brackets and separators, so
// a label has the same columns in each. Labels 2p and 3d give "(2p ;3d )", the blank being the
// star column.
void SET_BP(std::span<const std::string> labels, int nlab, std::string& text_br,
            std::string& text_nb, int ltext) {
    const std::size_t len = static_cast<std::size_t>(ltext > 0 ? ltext : 0);
    text_br.assign(len, ' ');
    text_nb.assign(len, ' ');
    std::size_t pos = 0;
    auto put = [&](std::string& t, char ch) {
        // Characters beyond ltext are dropped while pos goes on counting, so a short text is cut
        // at the right and not overrun.
        if (pos < len) t[pos] = ch;
    };
    put(text_br, '(');
    ++pos;
    for (int k = 1; k <= nlab; ++k) {
        const std::string& lab = labels[static_cast<std::size_t>(k - 1)];
        const auto first = lab.find_first_not_of(' ');
        if (first != std::string::npos) {
            for (std::size_t c = first; c < kLabelLen; ++c) {
                const char ch = c < lab.size() ? lab[c] : ' ';
                put(text_br, ch);
                put(text_nb, ch);
                ++pos;
            }
        }
        if (k < nlab) {
            // The semicolon follows the second label, or the first when there are just two; a
            // blank label adds no characters but keeps its separator.
            put(text_br, (k == 2 || nlab == 2) ? ';' : ',');
            ++pos;
        }
    }
    put(text_br, ')');
}

}  // namespace krv
