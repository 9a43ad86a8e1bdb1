// Common-factor reduction and exchange routines.
#include "Prg_GenUtils/small_utils.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace krv {

namespace {

// A common factor above 31 stays: {37, 74} is left unchanged.
constexpr std::array<int32_t, 11> kSmallPrimes = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};

// Element (row, col), 1-based, of a column-major matrix.
template <class T>
T& at(T* a, int ld, int row, int col) {
    // Both offsets are widened before the multiplication, so a large matrix does not overflow int.
    return a[static_cast<std::ptrdiff_t>(row - 1) + static_cast<std::ptrdiff_t>(col - 1) * ld];
}

// Walks along two rows, so successive elements lie ld apart in memory. The row numbers must not
// exceed ld, or elements of the next column are exchanged instead.
template <class T>
void swap_rows(T* a, int ld, int n, int i, int j) {
    if (i == j) return;
    for (int k = 1; k <= n; ++k) std::swap(at(a, ld, i, k), at(a, ld, j, k));
}

template <class T>
void swap_cols(T* a, int ld, int n, int i, int j) {
    if (i == j) return;
    for (int k = 1; k <= n; ++k) std::swap(at(a, ld, k, i), at(a, ld, k, j));
}

}  // namespace

void PGCDIM(int32_t* ivec, int n) {
    if (n < 1) return;
    // Every prime divides 0: a vector of zeros would be divided for ever.
    if (std::all_of(ivec, ivec + n, [](int32_t v) { return v == 0; })) return;
    for (const int32_t p : kSmallPrimes) {
        // Repeats while the prime still divides every element, so powers are removed too: {8, 12}
        // becomes {4, 6} and then {2, 3}. Zeros among the elements never stop a division, and
        // signs are kept.
        while (std::all_of(ivec, ivec + n, [p](int32_t v) { return v % p == 0; }))
            for (int k = 0; k < n; ++k) ivec[k] /= p;
        const int32_t m = std::max<int32_t>(0, *std::max_element(ivec, ivec + n));
        if (m < p) return;
    }
}

void SWAP_I1(int8_t& a, int8_t& b) { std::swap(a, b); }
void SWAP_I2(int16_t& a, int16_t& b) { std::swap(a, b); }
void SWAP_I4(int32_t& a, int32_t& b) { std::swap(a, b); }
void SWAP_R4(float& a, float& b) { std::swap(a, b); }
void SWAP_R8(double& a, double& b) { std::swap(a, b); }

void SWAP_CH(std::string& a, std::string& b, int n) {
    // A negative n counts as 0. The exchange is in place and neither text changes length: "AB" and
    // "xyz" with n = 5 exchange two characters and become "xy" and "ABz".
    const std::size_t m = std::min({n > 0 ? static_cast<std::size_t>(n) : 0, a.size(), b.size()});
    std::swap_ranges(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(m), b.begin());
}

// The COL routines exchange two rows while the running index goes over the columns, hence the call
// to swap_rows.
void SWAP_I2COL(int16_t* a, int ld, int n, int i, int j) { swap_rows(a, ld, n, i, j); }
void SWAP_I4COL(int32_t* a, int ld, int n, int i, int j) { swap_rows(a, ld, n, i, j); }
void SWAP_R8COL(double* a, int ld, int n, int i, int j) { swap_rows(a, ld, n, i, j); }
// The ROW routines are the counterpart: they exchange two columns over the running row index.
void SWAP_I2ROW(int16_t* a, int ld, int n, int i, int j) { swap_cols(a, ld, n, i, j); }
void SWAP_I4ROW(int32_t* a, int ld, int n, int i, int j) { swap_cols(a, ld, n, i, j); }
void SWAP_R8ROW(double* a, int ld, int n, int i, int j) { swap_cols(a, ld, n, i, j); }

}  // namespace krv
