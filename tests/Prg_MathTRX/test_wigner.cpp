// Wigner 3j/6j symbols against closed forms and their orthogonality and symmetry relations; the
// ln k! table; binomial coefficients; rounding; the fatal argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Prg_GenUtils/trace.h"
#include "Prg_MathTRX/wigner.h"
#include "tests/Prg_MathTRX/math_fixture.h"

namespace krv {
namespace {

constexpr int kMaxDoubled = 20;  // doubled angular momenta of the sweeps

// (-1)^(x/2) for an even doubled value x.
double phase2(int x) { return (x / 2) % 2 == 0 ? 1.0 : -1.0; }

bool triangle(int a, int b, int c) {  // doubled values
    return c >= std::abs(a - b) && c <= a + b && (a + b + c) % 2 == 0;
}

TEST(Wigner, QuotedValues) {
    struct Case {
        int j1, j2, j3, m1, m2;
        double expect;
    };
    const double s3 = std::sqrt(3.0);
    const Case doubled[] = {
        {2, 2, 0, 0, 0, -1.0 / s3},            // (1 1 0; 0 0 0)
        {2, 2, 4, 0, 0, std::sqrt(2.0 / 15)},  // (1 1 2; 0 0 0)
        {1, 1, 2, 1, 1, -1.0 / s3},            // (1/2 1/2 1; 1/2 1/2 -1)
        {1, 1, 0, 1, -1, 1.0 / std::sqrt(2.0)} // (1/2 1/2 0; 1/2 -1/2 0)
    };
    for (const Case& c : doubled) {
        EXPECT_NEAR(CWIG3J(c.j1, c.j2, c.j3, c.m1, c.m2, 2), c.expect, 1e-14)
            << c.j1 << " " << c.j2 << " " << c.j3 << " " << c.m1 << " " << c.m2;
    }
    // Integer symbols in plain units give the same values.
    EXPECT_NEAR(CWIG3J(1, 1, 0, 0, 0, 1), -1.0 / s3, 1e-14);
    EXPECT_NEAR(CWIG3J(1, 1, 2, 0, 0, 1), std::sqrt(2.0 / 15), 1e-14);
    EXPECT_NEAR(CWIG6J(2, 2, 2, 2, 2, 2, 2), 1.0 / 6, 1e-14);  // {1 1 1; 1 1 1}
    EXPECT_NEAR(CWIG6J(1, 1, 1, 1, 1, 1, 1), 1.0 / 6, 1e-14);
    EXPECT_NEAR(CWIG6J(1, 1, 0, 1, 1, 2, 2), 0.5, 1e-14);     // {1/2 1/2 0; 1/2 1/2 1}
}

TEST(Wigner, SelectionRulesGiveExactZero) {
    EXPECT_EQ(CWIG3J(2, 2, 2, 0, 0, 2), 0.0);  // (1 1 1; 0 0 0), odd sum
    EXPECT_EQ(CWIG3J(1, 1, 1, 0, 0, 1), 0.0);
    EXPECT_EQ(CWIG3J(2, 2, 6, 0, 0, 2), 0.0);  // j3 > j1 + j2
    EXPECT_EQ(CWIG3J(2, 2, 2, 4, -2, 2), 0.0); // |m1| > j1
    EXPECT_EQ(CWIG6J(2, 2, 6, 2, 2, 2, 2), 0.0);
    EXPECT_EQ(CWIG6J(1, 1, 4, 1, 1, 1, 1), 0.0);
}

// Closed forms: (j j 0; m -m 0) = (-1)^(j-m)/sqrt(2j+1) and
// {a b c; 0 c b} = (-1)^(a+b+c)/sqrt((2b+1)(2c+1)).
TEST(Wigner, ClosedForms) {
    for (int j = 0; j <= kMaxDoubled; ++j) {
        for (int m = -j; m <= j; m += 2) {
            EXPECT_NEAR(CWIG3J(j, j, 0, m, -m, 2), phase2(j - m) / std::sqrt(j + 1.0), 1e-14);
        }
    }
    for (int a = 0; a <= kMaxDoubled; ++a)
        for (int b = 0; b <= kMaxDoubled; ++b)
            for (int c = 0; c <= kMaxDoubled; ++c) {
                if (!triangle(a, b, c)) continue;
                EXPECT_NEAR(CWIG6J(a, b, c, 0, c, b, 2),
                            phase2(a + b + c) / std::sqrt((b + 1.0) * (c + 1.0)), 1e-14);
            }
}

// sum_{m1} (2j3+1) (j1 j2 j3; m1 m2 m3)(j1 j2 j3'; m1 m2 m3) = delta(j3, j3') at fixed m3.
TEST(Wigner, ThreeJOrthogonality) {
    double worst = 0.0;
    for (int j1 = 0; j1 <= kMaxDoubled; ++j1)
        for (int j2 = 0; j2 <= kMaxDoubled; ++j2) {
            const int jlo = std::abs(j1 - j2), jhi = j1 + j2;
            for (int m3 = -jhi; m3 <= jhi; m3 += 2) {
                std::vector<std::vector<double>> rows;  // per j3: the symbols over m1
                for (int j3 = jlo; j3 <= std::min(jhi, kMaxDoubled); j3 += 2) {
                    std::vector<double> r;
                    for (int m1 = -j1; m1 <= j1; m1 += 2) {
                        const int m2 = -m1 - m3;
                        r.push_back(std::abs(m2) <= j2 ? CWIG3J(j1, j2, j3, m1, m2, 2) : 0.0);
                    }
                    rows.push_back(r);
                }
                for (std::size_t a = 0; a < rows.size(); ++a) {
                    const int j3a = jlo + 2 * int(a);
                    if (std::abs(m3) > j3a) continue;
                    for (std::size_t b = a; b < rows.size(); ++b) {
                        const int j3b = jlo + 2 * int(b);
                        if (std::abs(m3) > j3b) continue;
                        double s = 0.0;
                        for (std::size_t k = 0; k < rows[a].size(); ++k) s += rows[a][k] * rows[b][k];
                        s *= std::sqrt((j3a + 1.0) * (j3b + 1.0));
                        worst = std::max(worst, std::fabs(s - (a == b ? 1.0 : 0.0)));
                    }
                }
            }
        }
    EXPECT_LT(worst, 1e-13);
}

// Cyclic column permutations leave the 3j symbol unchanged; an odd permutation and m -> -m
// multiply it by (-1)^(j1+j2+j3).
TEST(Wigner, ThreeJSymmetries) {
    double worst = 0.0;
    for (int j1 = 0; j1 <= kMaxDoubled; ++j1)
        for (int j2 = 0; j2 <= kMaxDoubled; ++j2)
            for (int j3 = std::abs(j1 - j2); j3 <= std::min(j1 + j2, kMaxDoubled); j3 += 2)
                for (int m1 = -j1; m1 <= j1; m1 += 2)
                    for (int m2 = -j2; m2 <= j2; m2 += 2) {
                        const int m3 = -m1 - m2;
                        if (std::abs(m3) > j3) continue;
                        const double v = CWIG3J(j1, j2, j3, m1, m2, 2);
                        const double ph = phase2(j1 + j2 + j3);
                        worst = std::max(worst, std::fabs(CWIG3J(j2, j3, j1, m2, m3, 2) - v));
                        worst = std::max(worst, std::fabs(CWIG3J(j2, j1, j3, m2, m1, 2) - ph * v));
                        worst = std::max(worst, std::fabs(CWIG3J(j1, j2, j3, -m1, -m2, 2) - ph * v));
                    }
    EXPECT_LT(worst, 1e-13);
}

// sum_x (2x+1)(2f+1) {a b x; c d f}{a b x; c d f'} = delta(f, f') (a+b <= 20), and the tetrahedral
// symmetries {a b c; d e f} = {b a c; e d f} = {a e f; d b c}.
TEST(Wigner, SixJOrthogonalityAndSymmetry) {
    constexpr int kMax6 = kMaxDoubled;
    auto even = [](int p, int q, int r) { return (p + q + r) % 2 == 0; };
    double worst_orth = 0.0, worst_sym = 0.0;
    for (int a = 0; a <= kMax6; ++a)
        for (int b = 0; b <= kMax6; ++b)
            for (int c = 0; c <= kMax6; ++c)
                for (int d = 0; d <= kMax6; ++d) {
                    if ((a + b + c + d) % 2 != 0) continue;
                    // Every argument, the summed x = a+b at most included, stays within kMax6.
                    const bool full_x = a + b <= kMax6;
                    for (int f = 0; full_x && f <= kMax6; ++f)
                        for (int g = f; g <= kMax6; g += 2) {
                            if (!triangle(a, d, f) || !triangle(c, b, f) || !triangle(a, d, g) ||
                                !triangle(c, b, g))
                                continue;
                            double s = 0.0;
                            for (int x = std::abs(a - b); x <= a + b; x += 2)
                                s += (x + 1.0) * CWIG6J(a, b, x, c, d, f, 2) * CWIG6J(a, b, x, c, d, g, 2);
                            s *= std::sqrt((f + 1.0) * (g + 1.0));
                            worst_orth = std::max(worst_orth, std::fabs(s - (f == g ? 1.0 : 0.0)));
                        }
                    for (int e = 0; e <= kMax6; ++e)
                        for (int f = 0; f <= kMax6; ++f) {
                            // {a b c; d e f}: triads (a b c), (a e f), (d b f), (d e c).
                            if (!even(a, b, c) || !even(a, e, f) || !even(d, b, f) || !even(d, e, c)) continue;
                            const double v = CWIG6J(a, b, c, d, e, f, 2);
                            worst_sym = std::max(worst_sym, std::fabs(CWIG6J(b, a, c, e, d, f, 2) - v));
                            worst_sym = std::max(worst_sym, std::fabs(CWIG6J(a, e, f, d, b, c, 2) - v));
                            worst_sym = std::max(worst_sym, std::fabs(CWIG6J(c, a, b, f, d, e, 2) - v));
                        }
                }
    EXPECT_LT(worst_orth, 1e-13);
    EXPECT_LT(worst_sym, 1e-13);
}

TEST(Wigner, FactorialTableBuiltThenGrownExactly) {
    Mod_Fact = {};
    CWIG3J(2, 2, 0, 0, 0, 2);
    ASSERT_EQ(Mod_Fact.fact_top, kFactInitialTop);
    EXPECT_EQ(Mod_Fact.fact_ln.lbound(1), 0);
    EXPECT_EQ(Mod_Fact.fact_ln.ubound(1), 101);
    for (int k = 0; k <= 101; ++k) EXPECT_NEAR(Mod_Fact.fact_ln(k), std::lgamma(k + 1.0), 1e-12 * (1 + k));
    // (50 50 49; 1 -1 0): the largest combination is j1 + j2 + j3 + 1 = 150.
    const double big = CWIG3J(100, 100, 98, 2, -2, 2);
    EXPECT_EQ(Mod_Fact.fact_top, 150);
    EXPECT_EQ(Mod_Fact.fact_ln.ubound(1), 150);
    EXPECT_TRUE(std::isfinite(big));
    CWIG3J(20, 20, 20, 0, 0, 2);  // smaller arguments never shrink it
    EXPECT_EQ(Mod_Fact.fact_top, 150);
}

TEST(Wigner, BinomialsAgainstPascal) {
    EXPECT_EQ(IFACTO(14, 7), 3432);
    EXPECT_EQ(IFACTO(8, 0), 1);
    EXPECT_EQ(IFACTO(8, 8), 1);
    EXPECT_EQ(IFACTO(8, -1), 1);
    // Every C(n, k) that fits in 32 bits, far beyond the subshell sizes.
    std::vector<std::int64_t> row{1};
    for (int n = 1; n <= 40; ++n) {
        std::vector<std::int64_t> next(n + 1, 1);
        for (int k = 1; k < n; ++k) next[k] = row[k - 1] + row[k];
        row = next;
        for (int k = 0; k <= n; ++k) {
            if (row[k] > std::numeric_limits<std::int32_t>::max()) continue;
            ASSERT_EQ(IFACTO(n, k), row[k]) << n << " " << k;
        }
    }
}

TEST(Wigner, Rounding) {
    struct Case {
        double x;
        int i;
    };
    const Case cases[] = {{2.5, 3}, {2.4, 2}, {-2.5, -2}, {3.0, 3}, {-2.7, -2}, {0.49, 0}, {0.5, 1}, {-0.5, 0}};
    for (const Case& c : cases) {
        int i = 99;
        ROUNDI(c.x, i);
        EXPECT_EQ(i, c.i) << c.x;
    }
}

class WignerStops : public test::MathListing {};

TEST_F(WignerStops, BadArgumentsEndTheRunWithTheirMessages) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> lines;  // consecutive listing lines of the message
    };
    const std::vector<Case> cases = {
        {"3j half-integer m for integer j", [] { CWIG3J(2, 2, 2, 1, 0, 2); },
         {" Call to CWIG3J with at least one wrong argument", "    j1   j2   j3   m1   m2 ient",
          "     2    2    2    1    0    2"}},
        {"3j ient", [] { CWIG3J(2, 2, 2, 0, 0, 3); },
         {" Call to CWIG3J with a wrong value of argument ient=    3"}},
        {"6j ient", [] { CWIG6J(2, 2, 2, 2, 2, 2, 0); },
         {" Call to CWIG6J with a wrong value of argument ient=    0"}},
        {"6j odd triad", [] { CWIG6J(1, 1, 1, 1, 1, 1, 2); },
         {" Call to CWIG6J with at least one wrong argument", "    j1   j2   j3   l1   l2   l3 ient",
          "     1    1    1    1    1    1    2"}},
        {"binomial np > nn", [] { IFACTO(3, 5); },
         {" IFACTO called with wrong value(s) of argument(s) np and/or nn=    5    3"}},
        {"binomial beyond 32 bits", [] { IFACTO(34, 17); },
         {" IFACTO result does not fit in 32 bits for np and nn=   17   34"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_listing();
        // The symbols push no name: the report shows the caller's sequence, in looping mode too.
        DEBUG_SUBNAM(true, "els2am");
        Mod_TracErr.lloop = true;
        const std::vector<std::string> out = stop_listing(c.call);
        const int at = find_line(out, c.lines[0]);
        ASSERT_GE(at, 0);
        for (std::size_t k = 1; k < c.lines.size(); ++k) EXPECT_EQ(out.at(at + k), c.lines[k]);
        const int seq = find_line(out, " The calling sequence to this program was");
        EXPECT_GT(seq, at);
        EXPECT_TRUE(contains(out, "els2am"));
        EXPECT_TRUE(contains(out, " FATAL ERROR JOB ENDED"));
        EXPECT_FALSE(contains(out, "WHILE LOOPING"));
    }
}

}  // namespace
}  // namespace krv
