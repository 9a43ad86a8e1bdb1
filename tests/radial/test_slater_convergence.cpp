// Non-relativistic hydrogen Slater integrals against their closed forms on the grid of the case
// input (h = 0.05) and on the grid of half the step.  All but F^2(2p,2p) are within 1e-8 at
// h = 0.05; that one misses by the step error of the Y^k kernels (1.0e-8) and, like the others,
// drops by about 2^6 when h is halved, the order of the 6-point Adams rules.
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {
namespace {

struct SlaterCase {
    const char* name;
    int i, j, k, l, kk;
    double value;
    double tol_h;  // relative tolerance on the h = 0.05 grid
};
// Orbitals 1s, 2s, 2p = 1, 2, 3.  F^k(a,b) = R^k(aa;bb), G^k(a,b) = R^k(ab;ab).
const SlaterCase slater_cases[] = {
    {"F0(1s,1s)", 1, 1, 1, 1, 0, 5.0 / 8.0, 1e-8},
    {"F0(1s,2s)", 1, 1, 2, 2, 0, 17.0 / 81.0, 1e-8},
    {"G0(1s,2s)", 1, 2, 1, 2, 0, 16.0 / 729.0, 1e-8},
    {"F0(2s,2s)", 2, 2, 2, 2, 0, 77.0 / 512.0, 1e-8},
    {"F0(2p,2p)", 3, 3, 3, 3, 0, 93.0 / 512.0, 1e-8},
    {"F2(2p,2p)", 3, 3, 3, 3, 2, 45.0 / 512.0, 1.1e-8},
    {"F0(2s,2p)", 2, 2, 3, 3, 0, 83.0 / 512.0, 1e-8},
    {"G1(2s,2p)", 2, 3, 2, 3, 1, 45.0 / 512.0, 1e-8},
    {"F0(1s,2p)", 1, 1, 3, 3, 0, 59.0 / 243.0, 1e-8},
    {"G1(1s,2p)", 1, 3, 1, 3, 1, 112.0 / 2187.0, 1e-8},
};

class SlaterConvergence : public OrbitalTest {
protected:
    double error_on(double h, const SlaterCase& c) {
        SetUp();
        hydrogen_set(h);
        return rel_err(RKIRDF(c.i, c.j, c.k, c.l, c.kk), c.value);
    }
};

TEST_F(SlaterConvergence, ClosedFormsAndSixthOrderInTheStep) {
    for (const SlaterCase& c : slater_cases) {
        SCOPED_TRACE(c.name);
        const double e1 = error_on(0.05, c);
        const double e2 = error_on(0.025, c);
        EXPECT_LT(e1, c.tol_h);
        EXPECT_LT(e2, 1e-9);
        if (e1 > 1e-9) {
            EXPECT_GT(e1 / e2, 40.0);  // sixth order: 64
        }
    }
}

}  // namespace
}  // namespace krv::test
