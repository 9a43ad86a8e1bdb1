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

// List-directed items as gfortran writes them with WRITE(u,*): each returns the item with the
// leading separator blank(s) gfortran puts before it, so a list-directed line is
// " " is not added again: line = fmt::ld_start() + ld(x) + ld(y) ...
// gfortran: a record starts with one blank; a REAL(8) item is printed in a 25-character field
// (e.g. "   2.4796838094753517     "), an INTEGER(4) in 12, a LOGICAL as "T"/"F" in 2,
// a character item as it stands (no separator between two adjacent character items).
std::string ld(double v);
std::string ld(float v);
std::string ld(int v);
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
    ListLine& operator<<(long long v);
    ListLine& operator<<(bool v);
    ListLine& operator<<(std::string_view s);
    ListLine& operator<<(const char* s) { return *this << std::string_view(s); }
    const std::string& str() const { return line_; }

private:
    std::string line_;
    bool last_was_char_ = false;
    bool empty_ = true;
};

}  // namespace krv::fmt
