#pragma once
// Small in-place utilities: reduction of an integer vector by common small primes and the
// exchange routines for scalars, texts and matrix rows or columns.
//
// Matrices are column-major with leading dimension ld (pass a.data() of a FArray, or the
// address of its first element); i, j, and the running index are 1-based.  n <= 0 exchanges
// nothing.
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"

namespace krv {

// Divides ivec(1..n) by every common factor among the primes 2..31.  A vector of zeros only (or
// n < 1) is left as it is.
void PGCDIM(int32_t* ivec, int n);
inline void PGCDIM(FArray<int32_t, 1>& ivec, int n) { PGCDIM(ivec.data(), n); }

void SWAP_I1(int8_t& a, int8_t& b);
void SWAP_I2(int16_t& a, int16_t& b);
void SWAP_I4(int32_t& a, int32_t& b);
void SWAP_R4(float& a, float& b);
void SWAP_R8(double& a, double& b);
// Exchanges the first n characters of a and b (never beyond the shorter text).
void SWAP_CH(std::string& a, std::string& b, int n);

// Rows i and j over the first n columns: a(i,k) <-> a(j,k), k = 1..n.
void SWAP_I2COL(int16_t* a, int ld, int n, int i, int j);
void SWAP_I4COL(int32_t* a, int ld, int n, int i, int j);
void SWAP_R8COL(double* a, int ld, int n, int i, int j);
// Columns i and j over the first n rows: a(k,i) <-> a(k,j), k = 1..n.
void SWAP_I2ROW(int16_t* a, int ld, int n, int i, int j);
void SWAP_I4ROW(int32_t* a, int ld, int n, int i, int j);
void SWAP_R8ROW(double* a, int ld, int n, int i, int j);

}  // namespace krv
