// Wigner symbols, ln k! table, binomial coefficient and rounding.
#include "Prg_MathTRX/wigner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

namespace {

// ln k! from the table (the caller has made the table large enough).
inline double lnf(int k) { return Mod_Fact.fact_ln(k); }

// Also right for a negative v, as in the phase tests, because the remainder of an exact multiple
// is 0 for either sign.
bool divisible(int v, int by) { return v % by == 0; }

// A message line: the text followed by the values in I5 fields.
std::string with_i5(std::string_view text, std::initializer_list<int> values) {
    std::string line(text);
    for (int v : values) line += fmt::I(v, 5);
    return line;
}

}  // namespace

// Makes ln k! available for k = 0..n. The table only grows: a request within the present range
// returns at once, a larger one frees the table and builds it again from 0. Callers must run this
// before reading the table through lnf.
void CWIGNJ_INI(int n) {
    int top;
    if (Mod_Fact.first_call) {
        Mod_Fact.first_call = false;
        top = std::max(n, kFactInitialTop);
    } else {
        if (n <= Mod_Fact.fact_top) return;
        Mod_Fact.fact_ln.deallocate();
        top = n;
    }
    try {
        Mod_Fact.fact_ln.allocate(Bounds(0, top));
    } catch (const std::bad_alloc&) {
        // Marks the table as absent, so a later call with n >= 0 does not take the freed table for
        // a usable one.
        Mod_Fact.fact_top = -1;
        WR_ALLOC("fact_ln", 1);
        WR_TRMATH();
    }
    Mod_Fact.fact_top = top;
    Mod_Fact.fact_ln(0) = 0.0;
    for (int k = 1; k <= top; ++k) Mod_Fact.fact_ln(k) = Mod_Fact.fact_ln(k - 1) + std::log(double(k));
}

// Evaluates the 3j symbol as an alternating sum of factorial ratios held as logarithms. With ient
// = 1 the arguments are plain integers, with ient = 2 they are twice the real values, so that
// half-integers can be passed.
double CWIG3J(int j1, int j2, int j3, int m1, int m2, int ient) {
    if (ient != 1 && ient != 2) {
        listing(with_i5(" Call to CWIG3J with a wrong value of argument ient=", {ient}));
        WR_TRMATH();
    }
    // With all projections zero the symbol vanishes when j1+j2+j3 is odd. For doubled arguments
    // odd means not divisible by 4: 2, 2, 2 adds up to 6 and gives 0.
    if (m1 == 0 && m2 == 0 && !divisible(j1 + j2 + j3, 2 * ient)) return 0.0;

    const int m3 = -m1 - m2;
    // Entries 1..9 are the factorials under the root and entry 10 is the one below it; adding ient
    // makes it J+1 in either unit. Entries 11 and 12 only shift the summation index and may be
    // negative.
    int a[13] = {0,
                 j1 + j2 - j3, j2 + j3 - j1, j1 + j3 - j2,
                 j1 + m1,      j1 - m1,      j2 + m2,      j2 - m2, j3 + m3, j3 - m3,
                 j1 + j2 + j3 + ient,
                 j2 - j3 - m1, j1 + m2 - j3};
    int top = 0;
    for (int i = 1; i <= 12; ++i) {
        // A broken triangle rule or a projection larger than its j is a valid question with the
        // answer 0, not an error.
        if (i <= 10 && a[i] < 0) return 0.0;
        if (ient == 2) {
            if (!divisible(a[i], 2)) {
                listing(" Call to CWIG3J with at least one wrong argument");
                listing("    j1   j2   j3   m1   m2 ient");  // a blank, then the header
                listing(with_i5(" ", {j1, j2, j3, m1, m2, ient}));
                WR_TRMATH();
            }
            a[i] /= 2;
        }
        top = std::max(top, a[i]);
    }
    // The largest entry is enough: k <= a[5] gives k - a[11] <= a[3], and k <= a[6] gives k -
    // a[12] <= a[2].
    CWIGNJ_INI(top);

    // These limits keep each factorial argument in the sum at 0 or above.
    const int kmin = std::max({0, a[11], a[12]});
    const int kmax = std::min({a[1], a[5], a[6]});
    double lpre = -lnf(a[10]);
    for (int i = 1; i <= 9; ++i) lpre += lnf(a[i]);
    lpre *= 0.5;

    double sum = 0.0;
    double sign = (kmin % 2 == 0) ? 1.0 : -1.0;
    for (int k = kmin; k <= kmax; ++k) {
        const double l = lpre - lnf(k) - lnf(a[1] - k) - lnf(a[5] - k) - lnf(a[6] - k) -
                         lnf(k - a[11]) - lnf(k - a[12]);
        sum += sign * std::exp(l);
        sign = -sign;
    }
    // Phase (-1)^(j1-j2-m3). For j = 1, 1, 0 with zero projections only k = 1 remains: the sum is
    // -1/sqrt(3), and the even phase leaves it unchanged.
    if (!divisible(j1 - j2 - m3, 2 * ient)) sum = -sum;
    return sum;
}

// Works like CWIG3J, with the same units, but without a final phase. For {1 1 0; 1 1 0} and ient =
// 1 only k = 2 survives: the prefactor is 1/9 and the term 3!/2! = 3, giving 1/3.
double CWIG6J(int j1, int j2, int j3, int l1, int l2, int l3, int ient) {
    if (ient != 1 && ient != 2) {
        listing(with_i5(" Call to CWIG6J with a wrong value of argument ient=", {ient}));
        WR_TRMATH();
    }
    int c[24] = {0,
                 // triangle differences of (j1 j2 j3), (j1 l2 l3), (l1 j2 l3), (l1 l2 j3)
                 j1 + j2 - j3, j1 + j3 - j2, j2 + j3 - j1,
                 j1 + l2 - l3, j1 + l3 - l2, l2 + l3 - j1,
                 j2 + l1 - l3, l1 + l3 - j2, j2 + l3 - l1,
                 l1 + l2 - j3, l1 + j3 - l2, l2 + j3 - l1,
                 // triad sums plus one unit
                 j1 + j2 + j3 + ient, j1 + l2 + l3 + ient, j2 + l1 + l3 + ient, l1 + l2 + j3 + ient,
                 // triad sums
                 j1 + j2 + j3, j1 + l2 + l3, j2 + l1 + l3, l1 + l2 + j3,
                 // sums of four
                 j1 + j2 + l1 + l2, j2 + j3 + l2 + l3, j3 + j1 + l3 + l1};
    int top = 0;
    for (int i = 1; i <= 23; ++i) {
        // A negative triangle difference in one of the four triads makes the symbol zero.
        if (c[i] < 0) return 0.0;
        if (ient == 2) {
            if (!divisible(c[i], 2)) {
                listing(" Call to CWIG6J with at least one wrong argument");
                listing("    j1   j2   j3   l1   l2   l3 ient");
                listing(with_i5(" ", {j1, j2, j3, l1, l2, l3, ient}));
                WR_TRMATH();
            }
            c[i] /= 2;
        }
        top = std::max(top, c[i]);
    }
    // One more than the largest entry, because the sum reads ln (k+1)! with k up to kmax.
    CWIGNJ_INI(top + 1);

    // k must reach the largest triad sum and may not pass the smallest sum of four.
    const int kmin = std::max({c[17], c[18], c[19], c[20]});
    const int kmax = std::min({c[21], c[22], c[23]});
    double lpre = -lnf(c[13]) - lnf(c[14]) - lnf(c[15]) - lnf(c[16]);
    for (int i = 1; i <= 12; ++i) lpre += lnf(c[i]);
    lpre *= 0.5;

    double sum = 0.0;
    double sign = (kmin % 2 == 0) ? 1.0 : -1.0;
    for (int k = kmin; k <= kmax; ++k) {
        const double l = lpre + lnf(k + 1) - lnf(k - c[17]) - lnf(k - c[18]) - lnf(k - c[19]) -
                         lnf(k - c[20]) - lnf(c[21] - k) - lnf(c[22] - k) - lnf(c[23] - k);
        sum += sign * std::exp(l);
        sign = -sign;
    }
    return sum;
}

int IFACTO(int nn, int np) {
    if (np > nn) {
        listing(with_i5(" IFACTO called with wrong value(s) of argument(s) np and/or nn=", {np, nn}));
        WR_TRMATH();
    }
    // Reached only with np <= nn, so a negative np also returns 1.
    if (np == nn || np <= 0) return 1;
    // C(nn, k) with k the smaller of np and nn - np, built as a running product that stays an
    // exact binomial at every step: C(nn-k+i, i) = C(nn-k+i-1, i-1) * (nn-k+i) / i.  In 64 bits
    // no step overflows while the result itself fits in 32 bits.
    const int k = std::min(np, nn - np);
    std::int64_t c = 1;
    for (int i = 1; i <= k; ++i) {
        const std::int64_t factor = std::int64_t(nn) - k + i;
        // Tested by division before the product is formed. On overflow c is set to the 64-bit
        // maximum, so the range test below reports it.
        if (c > std::numeric_limits<std::int64_t>::max() / factor) {
            c = std::numeric_limits<std::int64_t>::max();
            break;
        }
        // Multiplying before dividing keeps the division exact. C(5,2) runs 1*4/1 = 4, then 4*5/2
        // = 10.
        c = c * factor / i;
    }
    if (c > std::numeric_limits<std::int32_t>::max()) {
        listing(with_i5(" IFACTO result does not fit in 32 bits for np and nn=", {np, nn}));
        WR_TRMATH();
    }
    return static_cast<int>(c);
}

void ROUNDI(double x, int& i) {
    i = static_cast<int>(x);
    // For positive x the half is added only when truncation lost something: 2.5 becomes 3 and 2.3
    // becomes 2, while an exact integer is left alone.
    if (x > i) i = static_cast<int>(x + 0.5);
}

}  // namespace krv
