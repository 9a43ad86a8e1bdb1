#pragma once
// Fortran edit-descriptor formatting, exactly as gfortran prints it.
//
// Every listing line, results record and formatted file record of the program is built from
// these items; no other code formats numbers.  Each function returns the characters of one edit
// descriptor applied to one value; a line is the concatenation of items, e.g.
//     line = " Configuration" + fmt::I(n, 5) + fmt::X(2) + text;
// Overflowing fields are filled with asterisks as gfortran does.  Real values are rounded from
// their exact binary value to the nearest, ties to even (0.125 in F5.2 is " 0.12"); negative
// values and -0.0 keep their sign when they print as zero ("-0.000"); Infinity and NaN are
// written as gfortran writes them ("Infinity", "-Inf", "NaN", right-justified).
// Descriptors gfortran rejects at run time (Iw.m with m > w, Ew.d with k outside -d < k <= d+1,
// a negative d) give a field of asterisks here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv::fmt {

// Iw and Iw.m (m < 0: no minimum digits).  I0 (w == 0): minimal width.
std::string I(long long v, int w, int m = -1);
// Fw.d; kP scale factor with F (rarely used) through k: the value printed is v * 10^k.  The
// zero before the point of a value below one is dropped when the field is too narrow (F4.3 of
// 0.5 is ".500"), except with d == 0 ("0.").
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
// Gw.d (general): Fw'.d' followed by four blanks when 0.1 <= |v| < 10^d after rounding to d
// digits (zero included), Ew.d otherwise; the boundary is judged in double precision as
// gfortran does (9.95 in G9.2 is "  10.    ").
std::string G(double v, int w, int d);
// Lw: w-1 blanks then T or F.
std::string L(bool v, int w);
// A (w < 0: the text as it stands) and Aw (right-justified when shorter, cut to its first w
// characters when longer).
std::string A(std::string_view s, int w = -1);
// nX: n blanks.  gfortran writes nothing for an nX that ends a record (WRITE '(A,3X)' 'a'
// gives "a"), so a line must not end with X().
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

// k values per line, as a format with a repeat count reverts to a new record, e.g.
// (1X,5D15.8): lead = " ", items already formatted, k = 5.  An empty item list gives one
// record holding only the lead, as a Fortran WRITE with an empty list does.
std::vector<std::string> per_line(const std::vector<std::string>& items, int k,
                                  std::string_view lead = "");

}  // namespace krv::fmt
