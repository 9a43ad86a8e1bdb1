#pragma once
// Orbital labels and the codecs between labels and quantum numbers.
//
// A label is an 8-column, blank-padded field (std::string of length 8):
//   2p     -> "     2p "      2p*  -> "     2p*"     10d -> "    10d "
//   2p1]   -> "   2p1] "      2p1]* -> "   2p1]*"    1s@] -> "   1s@] "
//   25+21  -> "   25+21"      25-22[1 -> "25-22[1 "    fre_p* (n = 0, named) -> "  fre_p*"
// lk is l for LS labels and kappa for relativistic ones (mode == kModeRel).  The orbital-set
// index dif is 0 for the ordinary set, 1..9 for a further set and kDifExotic for the orbital of
// the exotic particle.
#include <span>
#include <string>
#include <string_view>

namespace krv {

constexpr int kLabelLen = 8;
constexpr int kModeLS = 1;   // labels in (n, l)
constexpr int kModeRel = 2;  // labels in (n, kappa)
constexpr int kMaxLetterL = 20;  // l above this has no letter: signed-number form
constexpr std::string_view kLetters = "spdfghiklmnoqrtuvwxyz";  // l = 0..20, no j
constexpr std::string_view kRareGasFirst = "nakxr";  // ne ar kr xe rn
constexpr std::string_view kRareGasLast = "ner";

// Closed shells of the rare-gas cores: code -1 (ne) .. -5 (rn) uses the first
// kRareGasShells[code-1] rows of kRareGasNL.
struct ShellNL {
    int n, l;
};
constexpr ShellNL kRareGasNL[15] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1},
                                    {4, 2}, {5, 0}, {5, 1}, {4, 3}, {5, 2}, {6, 0}, {6, 1}};
constexpr int kRareGasShells[5] = {3, 5, 8, 11, 15};

// l of an LS l or a relativistic kappa.
inline int l_of_lk(int lk) { return lk >= 0 ? lk : -lk - 1; }

// Rare-gas code of a core field (-1 .. -5), 0 when the field is not a rare-gas symbol.
int rare_gas_code(std::string_view field);

// Next field of the current list as a bare label.  istat 0 a label was read, -1 the list ended
// (an "end" record); ":" fields are passed over.  ierr 1: field too long (the run ends).
void GET_LA(std::string& label, int& istat, int& ierr);

// Next configuration field: label plus occupation, or a rare-gas symbol in a "core" record
// (iocc = code -1..-5, nothing else set).  istat: 0 a field, 1 a ":" field, -1 an end record
// (nothing else set unless 0).  ierr 1..6 as reported (the run ends on any of them).
void GET_OR(std::string& labw8, int& nq, int& lk, int& dif, int& iocc, int mode, int& istat,
            int& ierr);

// Decodes an LS label held in memory.  ierr 1 bad n, 2 bad l (the run ends).
void GETQN_LS(std::string_view label, int& nq, int& l, int& dif, int& ierr);

// Next field as a relativistic label: n, kappa, 2j, 2l, dif (always 0) and ipos, the column of
// the l letter.  istat/ierr as GET_LA; ierr 2: no room for n before the letter (the run ends).
// A "*" with an s letter gives kappa 0, 2j -1; a label without a letter gives l = 21 and leaves
// nq as it was: the caller matches the result against its orbital table.
void GET_OQN(std::string& label, int& nq, int& kappa, int& jj2, int& ll2, int& dif, int& ipos,
             int& istat, int& ierr);

// Canonical label of (nq, lk, dif).  For nq == 0 the non-blank characters of the incoming label
// name the orbital.  Capacity problems are counted errors; the label keeps what fitted.
void SET_OR(std::string& label, int nq, int lk, int dif, int mode);

// One configuration as text "(2s)2 (2p)3 ..." for orbitals istart+1..nend (labels[i-1],
// iocc[i-1]).  mode 1: every orbital, with the sign of its occupation; otherwise orbitals with
// a negative occupation are skipped.  An item is placed only when two columns of the ltext
// remain free after it; istart returns the last orbital handled (call again until nend).
void SET_CF(std::span<const std::string> labels, std::span<const int> iocc, int nend, int& istart,
            std::string& text, int ltext, int mode);
// As SET_CF without the blank between items.
void SET_CF_NSP(std::span<const std::string> labels, std::span<const int> iocc, int nend,
                int& istart, std::string& text, int ltext, int mode);

// The labels in brackets "(a,b;c,d)" / "(a;b)" and, in the same columns, without brackets and
// separators.
void SET_BP(std::span<const std::string> labels, int nlab, std::string& text_br,
            std::string& text_nb, int ltext);

}  // namespace krv
