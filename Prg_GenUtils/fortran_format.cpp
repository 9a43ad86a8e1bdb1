// Fortran edit-descriptor formatting with gfortran's exact output.
//
// Every real conversion starts from the correctly rounded decimal digits of the binary value
// (std::to_chars with a precision rounds the exact binary value, ties to even, which is what
// gfortran prints); the descriptor rules below then only place digits, signs and exponents.
#include "Prg_GenUtils/fortran_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace krv::fmt {

namespace {

// A double has at most 767 significant decimal digits; beyond this every digit is zero.
constexpr int kMaxExactDigits = 780;
// Its exact expansion ends at most 1074 places after the point (2^-1074).
constexpr int kMaxExactDecimals = 1074;
// Room for the integer part of the largest double, a point and kMaxExactDecimals decimals.
constexpr int kFixedBufSize = 320 + kMaxExactDecimals;
constexpr int kSciBufSize = kMaxExactDigits + 16;

// Digits of a nonnegative finite value rounded to ndig significant digits: out[0..ndig) holds
// the digits (no point) and the return value is the decimal exponent e of the rounded value,
// value ~ d1.d2d3... * 10^e.  A zero gives ndig zeros and exponent 0.
int sci_digits(double a, int ndig, char* out)
{
    if (a == 0.0) {
        std::memset(out, '0', static_cast<std::size_t>(ndig));
        return 0;
    }
    const int prec = (ndig < kMaxExactDigits ? ndig : kMaxExactDigits) - 1;
    char buf[kSciBufSize];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, prec);
    const char* p = buf;
    int n = 0;
    out[n++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e') out[n++] = *p++;
    }
    while (n < ndig) out[n++] = '0';
    ++p;  // 'e'
    const bool neg = *p == '-';
    ++p;
    int e = 0;
    for (; p < res.ptr; ++p) e = e * 10 + (*p - '0');
    return neg ? -e : e;
}

std::string stars(int w) { return std::string(w > 0 ? static_cast<std::size_t>(w) : 0u, '*'); }

// Right-justifies s in a field of width w (s is known to fit).
std::string right(std::string_view s, int w)
{
    std::string r(static_cast<std::size_t>(w) - s.size(), ' ');
    r.append(s);
    return r;
}

// Infinity and NaN in a numeric field of width w.
std::string nonfinite(double v, int w)
{
    if (std::isnan(v)) return w < 3 ? stars(w) : right("NaN", w);
    if (std::signbit(v)) {
        if (w < 4) return stars(w);
        return right(w < 9 ? "-Inf" : "-Infinity", w);
    }
    if (w < 3) return stars(w);
    return right(w < 8 ? "Inf" : "Infinity", w);
}

// round(a * 10^p) as a decimal digit string (leading zeros removed, empty for zero), for a
// nonnegative finite a; ties to even on the exact binary value.
std::string scaled_integer(double a, int p)
{
    std::string n;
    if (a == 0.0) return n;
    if (p >= 0) {
        const int prec = p < kMaxExactDecimals ? p : kMaxExactDecimals;
        char buf[kFixedBufSize];
        const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, prec);
        n.reserve(static_cast<std::size_t>(res.ptr - buf) + static_cast<std::size_t>(p - prec));
        for (const char* c = buf; c < res.ptr; ++c)
            if (*c != '.' && !(n.empty() && *c == '0')) n.push_back(*c);
        if (!n.empty()) n.append(static_cast<std::size_t>(p - prec), '0');
        return n;
    }
    // Rounding to a multiple of 10^-p with p < 0 (negative scale factor with F): take the exact
    // expansion to find the leading digit's position, then round to the digits left of it.
    char exact[kMaxExactDigits];
    const int e10 = sci_digits(a, kMaxExactDigits, exact);
    const int nsig = e10 + 1 + p;
    if (nsig > 0) {
        char dig[kMaxExactDigits];
        const int er = sci_digits(a, nsig, dig);
        n.assign(dig, static_cast<std::size_t>(nsig));
        if (er > e10) n.push_back('0');  // rounding carried into a new leading digit
        return n;
    }
    if (nsig == 0) {
        // a lies in [0.1, 1) units of 10^-p: round to 0 or 1, a tie going to 0.
        bool above_half = exact[0] > '5';
        if (exact[0] == '5')
            for (int i = 1; i < kMaxExactDigits && !above_half; ++i) above_half = exact[i] != '0';
        if (above_half) n.push_back('1');
    }
    return n;
}

// The exponent part of E, D and ES output; empty when it cannot be shown (field of asterisks).
// edig == 0: two digits with the letter, three digits without it, none beyond.
bool exponent_text(int x, int edig, char letter, std::string& out)
{
    const int ax = x < 0 ? -x : x;
    const char sign = x < 0 ? '-' : '+';
    char buf[16];
    int ndig;
    if (edig <= 0) {
        if (ax > 999) return false;
        ndig = ax > 99 ? 3 : 2;
        if (ax <= 99) out.push_back(letter);
    } else {
        int lim = 1;
        for (int i = 0; i < edig && lim <= 100000000; ++i) lim *= 10;
        if (edig < 9 && ax >= lim) return false;
        ndig = edig;
        out.push_back(letter);
    }
    out.push_back(sign);
    int v = ax;
    for (int i = ndig - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.append(buf, static_cast<std::size_t>(ndig));
    return true;
}

// Ew.dEe / Dw.d with scale factor k, letter E or D.
std::string exp_form(double v, int w, int d, int k, int e, char letter)
{
    if (!std::isfinite(v)) return nonfinite(v, w);
    if (d < 0 || k <= -d || k > d + 1) return stars(w);
    const int ndig = k <= 0 ? d + k : d + 1;
    char dig[kMaxExactDigits + 2];
    char* dp = dig;
    std::string big;
    if (ndig > kMaxExactDigits) {
        big.resize(static_cast<std::size_t>(ndig));
        dp = big.data();
    }
    const double a = std::fabs(v);
    const int e10 = ndig > 0 ? sci_digits(a, ndig, dp) : 0;
    const int x = a == 0.0 ? 0 : e10 + 1 - k;

    std::string s;
    s.reserve(static_cast<std::size_t>(w) + 8);
    if (std::signbit(v)) s.push_back('-');
    const std::size_t zero_at = s.size();
    if (k <= 0) {
        s.append("0.");
        s.append(static_cast<std::size_t>(-k), '0');
        s.append(dp, static_cast<std::size_t>(ndig));
    } else {
        s.append(dp, static_cast<std::size_t>(k));
        s.push_back('.');
        s.append(dp + k, static_cast<std::size_t>(ndig - k));
    }
    if (!exponent_text(x, e, letter, s)) return stars(w);
    int len = static_cast<int>(s.size());
    if (k <= 0 && len > w) {
        s.erase(zero_at, 1);  // the zero before the point is optional
        --len;
    }
    if (len > w) return stars(w);
    return len == w ? s : right(s, w);
}

// Fixed form Fw.d of v scaled by 10^k.
std::string fixed_form(double v, int w, int d, int k)
{
    if (!std::isfinite(v)) return nonfinite(v, w);
    if (d < 0) return stars(w);
    const double a = std::fabs(v);
    // Cheap overflow test before any digit work: a value needing more integer digits than the
    // field holds can never fit.
    if (a >= 1.0 && k == 0 && std::ilogb(a) > 3.33 * w + 4) return stars(w);
    const std::string n = scaled_integer(a, d + k);
    const int nlen = static_cast<int>(n.size());
    const int ilen = nlen > d ? nlen - d : 0;
    const bool neg = std::signbit(v);
    // Length without the optional zero before the point.
    int len = (neg ? 1 : 0) + ilen + 1 + d;
    const bool lead_zero = ilen == 0 && (d == 0 || len + 1 <= w);
    if (lead_zero) ++len;
    if (len > w) return stars(w);
    std::string s(static_cast<std::size_t>(w - len), ' ');
    if (neg) s.push_back('-');
    if (lead_zero) s.push_back('0');
    s.append(n, 0, static_cast<std::size_t>(ilen));
    s.push_back('.');
    if (nlen < d) s.append(static_cast<std::size_t>(d - nlen), '0');
    s.append(n, static_cast<std::size_t>(ilen), std::string::npos);
    return s;
}

// 10^n as a double, exact for |n| <= 22.
double pow10(int n)
{
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n >= 0 && n <= 22) return kExact[n];
    if (n < 0 && n >= -22) return 1.0 / kExact[-n];
    return std::pow(10.0, n);
}

// Gw.dEe with G's choice between fixed and exponent form, d significant digits in both.
// lead = 1 gives list-directed output, whose exponent form has one digit before the point
// (1PEw.(d-1)); lead = 0 a plain Gw.d (Ew.d).
// The choice follows gfortran, which compares |v| in double precision with the interval ends
// 10^(j-1) * (1 - 0.5 * 10^-d): a value a few units in the last place below a decimal rounding
// boundary (9.95 as a double, for G9.2) is taken as being on it.
std::string general_form(double v, int w, int d, int e, int lead)
{
    if (!std::isfinite(v)) return nonfinite(v, w);
    if (d <= 0) return exp_form(v, w, d, 0, e, 'E');
    const int nblank = e > 0 ? e + 2 : 4;
    const double a = std::fabs(v);
    int decimals = d - 1;  // zero is written in fixed form with d - 1 decimals
    if (a != 0.0) {
        const double unit = 1.0 - 0.5 * pow10(-d);
        if (a < pow10(-1) * unit || a >= pow10(d) * unit)
            return exp_form(v, w, d - lead, lead, e, 'E');
        int j = 0;
        while (j < d && a >= pow10(j) * unit) ++j;
        decimals = d - j;
    }
    if (w - nblank <= 0) return stars(w);
    std::string s = fixed_form(v, w - nblank, decimals, 0);
    if (s[0] == '*') return stars(w);
    s.append(static_cast<std::size_t>(nblank), ' ');
    return s;
}

}  // namespace

std::string I(long long v, int w, int m)
{
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                 : static_cast<unsigned long long>(v);
    char buf[24];
    int n = 0;
    if (!(m == 0 && u == 0)) {
        do {
            buf[sizeof buf - 1 - n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
    }
    const int ndig = m > n ? m : n;
    const int len = ndig + (v < 0 ? 1 : 0);
    if (w == 0) w = len > 0 ? len : 1;
    if (len > w || (m > w)) return stars(w);
    std::string s(static_cast<std::size_t>(w - len), ' ');
    if (v < 0) s.push_back('-');
    s.append(static_cast<std::size_t>(ndig - n), '0');
    s.append(buf + sizeof buf - n, static_cast<std::size_t>(n));
    return s;
}

std::string F(double v, int w, int d, int k) { return fixed_form(v, w, d, k); }

std::string E(double v, int w, int d, int k, int e) { return exp_form(v, w, d, k, e, 'E'); }

std::string D(double v, int w, int d, int k) { return exp_form(v, w, d, k, 0, 'D'); }

std::string ES(double v, int w, int d, int e)
{
    if (!std::isfinite(v)) return nonfinite(v, w);
    if (d < 0) return stars(w);
    const int ndig = d + 1;
    char dig[kMaxExactDigits + 2];
    std::string big;
    char* dp = dig;
    if (ndig > kMaxExactDigits) {
        big.resize(static_cast<std::size_t>(ndig));
        dp = big.data();
    }
    const int x = sci_digits(std::fabs(v), ndig, dp);
    std::string s;
    s.reserve(static_cast<std::size_t>(w) + 8);
    if (std::signbit(v)) s.push_back('-');
    s.push_back(dp[0]);
    s.push_back('.');
    s.append(dp + 1, static_cast<std::size_t>(d));
    if (!exponent_text(x, e, 'E', s)) return stars(w);
    const int len = static_cast<int>(s.size());
    if (len > w) return stars(w);
    return len == w ? s : right(s, w);
}

std::string G(double v, int w, int d) { return general_form(v, w, d, 0, 0); }

std::string L(bool v, int w)
{
    if (w <= 0) return {};
    std::string s(static_cast<std::size_t>(w - 1), ' ');
    s.push_back(v ? 'T' : 'F');
    return s;
}

std::string A(std::string_view s, int w)
{
    if (w < 0) return std::string(s);
    const auto uw = static_cast<std::size_t>(w);
    if (s.size() >= uw) return std::string(s.substr(0, uw));
    return right(s, w);
}

// List-directed items: gfortran writes REAL(8) as 1PG25.17E3 and REAL(4) as 1PG16.9E2 (fixed
// form between 0.1 and 10^d, trailing blanks in place of the exponent), INTEGER(4) in 11 and
// INTEGER(8) in 20 characters; every item but a character item that follows another one is
// preceded by a blank.
namespace {
constexpr int kLdWidthReal8 = 25;
constexpr int kLdDigitsReal8 = 17;
constexpr int kLdExpReal8 = 3;
constexpr int kLdWidthReal4 = 16;
constexpr int kLdDigitsReal4 = 9;
constexpr int kLdExpReal4 = 2;
constexpr int kLdWidthInt4 = 11;
constexpr int kLdWidthInt8 = 20;

std::string blank_then(const std::string& item)
{
    std::string s;
    s.reserve(item.size() + 1);
    s.push_back(' ');
    s.append(item);
    return s;
}
}  // namespace

std::string ld(double v)
{
    return blank_then(general_form(v, kLdWidthReal8, kLdDigitsReal8, kLdExpReal8, 1));
}
std::string ld(float v)
{
    return blank_then(general_form(v, kLdWidthReal4, kLdDigitsReal4, kLdExpReal4, 1));
}
std::string ld(int v) { return blank_then(I(v, kLdWidthInt4)); }
std::string ld(long v) { return blank_then(I(v, kLdWidthInt8)); }
std::string ld(long long v) { return blank_then(I(v, kLdWidthInt8)); }
std::string ld(bool v) { return v ? " T" : " F"; }
std::string ld(std::string_view s)
{
    std::string r(1, ' ');
    r.append(s);
    return r;
}
std::string ld(const char* s) { return ld(std::string_view(s)); }

ListLine& ListLine::operator<<(double v) { return put_number(ld(v)); }
ListLine& ListLine::operator<<(float v) { return put_number(ld(v)); }
ListLine& ListLine::operator<<(int v) { return put_number(ld(v)); }
ListLine& ListLine::operator<<(long v) { return put_number(ld(v)); }
ListLine& ListLine::operator<<(long long v) { return put_number(ld(v)); }
ListLine& ListLine::operator<<(bool v) { return put_number(ld(v)); }
ListLine& ListLine::operator<<(std::string_view s)
{
    if (empty_ || !last_was_char_) line_.push_back(' ');
    line_.append(s);
    empty_ = false;
    last_was_char_ = true;
    return *this;
}
ListLine& ListLine::operator<<(char c) { return *this << std::string_view(&c, 1); }

ListLine& ListLine::put_number(const std::string& item)
{
    line_ += item;
    empty_ = false;
    last_was_char_ = false;
    return *this;
}

std::vector<std::string> per_line(const std::vector<std::string>& items, int k,
                                  std::string_view lead) {
    std::vector<std::string> lines;
    const std::size_t per = k > 0 ? static_cast<std::size_t>(k) : 1;
    std::string line(lead);
    std::size_t n = 0;
    for (const std::string& item : items) {
        if (n == per) {
            lines.push_back(line);
            line.assign(lead);
            n = 0;
        }
        line += item;
        ++n;
    }
    lines.push_back(line);
    return lines;
}

}  // namespace krv::fmt
