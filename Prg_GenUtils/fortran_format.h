#pragma once
// Fortran edit-descriptor formatting, exactly as gfortran prints it.
//
// Every listing line, results record and formatted file record of the program is built from
// these items; no other code formats numbers.  Each function returns the characters of one edit
// descriptor applied to one value; a line is the concatenation of items, e.g.
//     line = " Configuration" + fmt::I(n, 5) + fmt::X(2) + text;
// Overflowing fields are filled with asterisks as gfortran does.
#include <cstdint>
#include <string>
#include <string_view>

namespace krv::fmt {

// Iw and Iw.m (m < 0: no minimum digits).  I0 (w == 0): minimal width.
std::string I(long long v, int w, int m = -1);
// Fw.d; kP scale factor with F (rarely used) through k.
std::string F(double v, int w, int d, int k = 0);
// Ew.d[Ee] with scale factor k (kPEw.d): k = 0 gives 0.ddddE+xx, k = 1 gives d.dddE+xx.
// e = 0: default exponent (two digits; three digits drop the letter, e.g. "0.10000000+101").
std::string E(double v, int w, int d, int k = 0, int e = 0);
// Dw.d with scale factor k (1PDw.d: k = 1); letter D.
std::string D(double v, int w, int d, int k = 0);
// Shorthands for the scaled forms the listing uses.
inline std::string PE(double v, int w, int d) { return E(v, w, d, 1); }
inline std::string PD(double v, int w, int d) { return D(v, w, d, 1); }
// ESw.d[Ee]: scientific, one nonzero digit before the point.
std::string ES(double v, int w, int d, int e = 0);
// Gw.d (general).
std::string G(double v, int w, int d);
// Lw: w-1 blanks then T or F.
std::string L(bool v, int w);
// A (w < 0: the text as it stands) and Aw (right-justified when shorter, cut to its first w
// characters when longer).
std::string A(std::string_view s, int w = -1);
// nX: n blanks.
inline std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }

// List-directed items as gfortran writes them with WRITE(u,*).  Each ld() returns one item with
// the blank gfortran puts before it (the first item's blank is the record's leading blank), so a
// record of numbers is ld(x) + ld(y) + ...; a character item that follows another character
// item gets no blank, which ListLine takes care of.
// gfortran forms: REAL(8) in a 25-character field, 17 significant digits, fixed form for
// 0.1 <= |x| < 1e17 with five trailing blanks (" en_photon" then "   2.4796838094753517     "),
// otherwise 1PE25.16E3 ("   9.1126705055207743E-002"); REAL(4) in 16 characters with 9 digits
// ("   2.47968388    ", "   1.00000005E-03"); INTEGER(4) in 11, INTEGER(8) (and long) in 20;
// LOGICAL as " T" / " F"; a character item as it stands.
std::string ld(double v);
std::string ld(float v);
std::string ld(int v);
std::string ld(long v);
std::string ld(long long v);
std::string ld(bool v);
std::string ld(std::string_view s);
std::string ld(const char* s);
// Builds a whole list-directed record from items, inserting gfortran's separators.
class ListLine {
public:
    ListLine& operator<<(double v);
    ListLine& operator<<(float v);
    ListLine& operator<<(int v);
    ListLine& operator<<(long v);
    ListLine& operator<<(long long v);
    ListLine& operator<<(bool v);
    ListLine& operator<<(std::string_view s);
    ListLine& operator<<(const char* s) { return *this << std::string_view(s); }
    ListLine& operator<<(const std::string& s) { return *this << std::string_view(s); }
    // A single character is a one-character text item, not a number.
    ListLine& operator<<(char c);
    const std::string& str() const { return line_; }

private:
    ListLine& put_number(const std::string& item);
    std::string line_;
    bool last_was_char_ = false;
    bool empty_ = true;
};

}  // namespace krv::fmt
