// The relativistic-recoil coefficient a_n against its closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/qed/level_corrections.h"

namespace krv {
namespace {

// Compares AFUNC with written-out values, logarithmic for l = 0 and rational for l > 0, to an
// absolute 1e-15.
TEST(Afunc, ClosedForms) {
    struct Case {
        int n, l;
        double want;
    };
    // The l = 0 rows include the harmonic sum, 11/6 at n = 3; the others are 1/(l(l+1)(2l+1)), so
    // l = 3 gives 1/(3*4*7) = 1/84.
    const Case cases[] = {
        {1, 0, -2.0 * (std::log(2.0) + 1.5)},
        {2, 0, -2.0 * (0.0 + 1.0 - 0.25 + 1.5)},
        {3, 0, -2.0 * (std::log(2.0 / 3.0) + 1.0 - 1.0 / 6.0 + 11.0 / 6.0)},
        {2, 1, 1.0 / 6.0},
        {5, 3, 1.0 / 84.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(AFUNC(c.n, c.l), c.want, 1e-15) << c.n << " " << c.l;
}

}  // namespace
}  // namespace krv
