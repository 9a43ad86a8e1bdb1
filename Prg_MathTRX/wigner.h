#pragma once
// Wigner 3j and 6j symbols by Racah's closed formula, the shared ln k! table they use, the
// binomial coefficient of a subshell and the rounding rule of the jj-to-LSJ transformation.
//
// Angular momenta are passed as plain values (ient = 1, integers only) or doubled (ient = 2,
// 2j and 2m, so that half-integers are allowed); the whole program passes ient = 2.
// Broken triangle or projection rules give 0 without a message; a half-integer where an
// integer is needed, a bad ient and IFACTO(nn, np) with np > nn end the run.
#include "Prg_GenUtils/farray.h"

namespace krv {

// ln k! for k = 0..fact_top.  Built with at least 0..101 on first use, then grown on demand to
// exactly the size requested; never shrunk during the run.
struct Mod_Fact_t {
    FArray<double, 1> fact_ln;
    int fact_top = -1;       // largest k held (-1: not built)
    bool first_call = true;
};
inline Mod_Fact_t Mod_Fact;

constexpr int kFactInitialTop = 101;  // size of the table built on first use

// Makes sure that fact_ln(0..n) exists.
void CWIGNJ_INI(int n);

// (j1 j2 j3; m1 m2 m3) with m3 = -m1 - m2.
double CWIG3J(int j1, int j2, int j3, int m1, int m2, int ient);
// {j1 j2 j3; l1 l2 l3}.
double CWIG6J(int j1, int j2, int j3, int l1, int l2, int l3, int ient);

// Binomial coefficient C(nn, np) = nn! / (np! (nn - np)!); 1 for np <= 0 or np = nn.
int IFACTO(int nn, int np);

// i = x rounded: positive values to the nearest integer (halves up), negative values truncated
// toward zero.
void ROUNDI(double x, int& i);

}  // namespace krv
