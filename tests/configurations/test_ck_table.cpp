// The c^k table: equal to its 3j definition, its two symmetries, quoted values, the 3j path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Prg_KWRVZOQ/configurations/ck_table.h"
#include "Prg_MathTRX/wigner.h"
#include "dets_fixture.h"

namespace krv {
namespace {

using testing::DetsTest;

// 3j symbol from Racah's closed formula, arguments doubled, independent of the library's
// routines (factorials in long double: exact up to 25!).
double racah_3j(int j1, int j2, int j3, int m1, int m2, int m3) {
    if (m1 + m2 + m3 != 0) return 0.0;
    if (j3 > j1 + j2 || j3 < std::abs(j1 - j2) || (j1 + j2 + j3) % 2 != 0) return 0.0;
    if (std::abs(m1) > j1 || std::abs(m2) > j2 || std::abs(m3) > j3) return 0.0;
    auto f = [](int twice) {  // (twice / 2)!
        long double r = 1.0L;
        for (int i = 2; i <= twice / 2; ++i) r *= i;
        return r;
    };
    const long double tri = f(j1 + j2 - j3) * f(j1 - j2 + j3) * f(-j1 + j2 + j3) / f(j1 + j2 + j3 + 2);
    const long double pre = std::sqrt(tri * f(j1 + m1) * f(j1 - m1) * f(j2 + m2) * f(j2 - m2) *
                                      f(j3 + m3) * f(j3 - m3));
    long double sum = 0.0L;
    for (int t = 0; t <= j1 + j2 + j3; t += 2) {
        const int d[5] = {j3 - j2 + t + m1, j3 - j1 + t - m2, j1 + j2 - j3 - t, j1 - t - m1,
                          j2 - t + m2};
        if (*std::min_element(d, d + 5) < 0) continue;
        const long double term =
            1.0L / (f(t) * f(d[0]) * f(d[1]) * f(d[2]) * f(d[3]) * f(d[4]));
        sum += ((t / 2) % 2 != 0 ? -term : term);
    }
    const int phase = (j1 - j2 - m3) / 2;
    return static_cast<double>(((phase % 2 + 2) % 2 != 0 ? -1.0L : 1.0L) * pre * sum);
}

// c^k by its definition (ck_table.h; 2m_a there is the doubled projection ma), built on
// racah_3j.
double ck_reference(int ja2, int ma, int jc2, int mc, int k, int s) {
    const double phase = (((ma + s) / 2) % 2 + 2) % 2 != 0 ? -1.0 : 1.0;  // ma is doubled
    return phase * std::sqrt(static_cast<double>((ja2 + 1) * (jc2 + 1))) *
           racah_3j(ja2, jc2, 2 * k, s, -s, 0) * racah_3j(ja2, jc2, 2 * k, -ma, mc, ma - mc);
}

class CkTest : public DetsTest {
protected:
    void SetUp() override {
        DetsTest::SetUp();
        // One spin-1/2 orbital for each kappa of 2j = 1 .. 11, then spin-0 orbitals.
        for (int kappa : {-1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6}) {
            const int l = kappa < 0 ? -kappa - 1 : kappa;
            orb.push_back(orbital(l + 1, l, kappa));
        }
        kg_s = orbital(1, 0, 0, 4, 0);
        kg_p = orbital(2, 1, 1, 4, 0);
        electron_s = orb[0];
        SCKVAM(2);
    }
    std::vector<int> orb;
    int kg_s = 0, kg_p = 0, electron_s = 0;
};

TEST_F(CkTest, TableEqualsDefinitionAndSymmetries) {
    int checked = 0;
    for (int ia : orb)
        for (int ic : orb) {
            const int ja = Mod_deforbit.jjqnum(ia).jj2, jc = Mod_deforbit.jjqnum(ic).jj2;
            for (int ma = -ja; ma <= ja; ma += 2)
                for (int mc = -jc; mc <= jc; mc += 2)
                    for (int k = 0; k <= 11; ++k) {
                        const double v = RCKVAM(ia, ma, ic, mc, k);
                        ASSERT_NEAR(v, ck_reference(ja, ma, jc, mc, k, 1), 1e-14)
                            << ja << " " << ma << " " << jc << " " << mc << " " << k;
                        // exchange and reversal of both projections
                        const double ex = ((ma - mc) / 2 % 2 != 0 ? -1.0 : 1.0) * RCKVAM(ic, mc, ia, ma, k);
                        const double rev = ((ja + jc + 2 - 2 * k) / 2 % 2 != 0 ? -1.0 : 1.0) *
                                           RCKVAM(ia, -ma, ic, -mc, k);
                        ASSERT_NEAR(v, ex, 1e-14);
                        ASSERT_NEAR(v, rev, 1e-14);
                        if (ja <= kCkMaxJ2 && jc <= kCkMaxJ2) ++checked;
                    }
        }
    EXPECT_GT(checked, 0);
}

TEST_F(CkTest, QuotedValues) {
    const int s12 = orb[0], p32 = orb[2];
    EXPECT_NEAR(RCKVAM(p32, 3, s12, 1, 1), 0.5773502691896258, 1e-15);
    EXPECT_NEAR(RCKVAM(s12, 1, p32, 3, 1), -0.5773502691896258, 1e-15);
    for (int ia : orb) {
        const int ja = Mod_deforbit.jjqnum(ia).jj2;
        for (int m = -ja; m <= ja; m += 2) EXPECT_NEAR(RCKVAM(ia, m, ia, m, 0), 1.0, 1e-14) << ja;
    }
    // k outside the triangle
    EXPECT_EQ(RCKVAM(p32, 1, s12, 1, 3), 0.0);
    EXPECT_EQ(RCKVAM(p32, 1, s12, 1, 0), 0.0);
}

TEST_F(CkTest, ThreeJPathForLargeJAndSpinZero) {
    // 2j = 11 with 2j = 9 (not in the table): the definition.
    const int h11 = orb[10], g9 = orb[8];
    EXPECT_NEAR(RCKVAM(h11, 5, g9, 3, 1), ck_reference(11, 5, 9, 3, 1, 1), 1e-14);
    EXPECT_NE(RCKVAM(h11, 5, g9, 3, 1), 0.0);
    // Spin 0: Gaunt coefficients <l=1 m| C^1 |l=0 0>, of magnitude 1/sqrt(3).
    EXPECT_NEAR(RCKVAM(kg_p, 0, kg_s, 0, 1), 1.0 / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(RCKVAM(kg_p, 2, kg_s, 0, 1), ck_reference(2, 2, 0, 0, 1, 0), 1e-15);
    EXPECT_NEAR(std::abs(RCKVAM(kg_p, 2, kg_s, 0, 1)), 1.0 / std::sqrt(3.0), 1e-15);
}

TEST_F(CkTest, DifferentParticleKindsStop) {
    KRV_EXPECT_FATAL(RCKVAM(electron_s, 1, kg_s, 0, 0));
    EXPECT_TRUE(has_text(" do not have the same particle type"));
    EXPECT_TRUE(has_text("rckvam"));
}

}  // namespace
}  // namespace krv
