// The origin series that YZKRET leaves in ser_sp continues the retarded potential below r(1):
// evaluated at r(1) it gives the grid value sp(1), for the direct and the cross densities and
// for the (k, k + 2) kernel, at small and at large photon frequencies.
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {
namespace {

class RetardedSeries : public OrbitalTest {
protected:
    // Hydrogen 1s, 2s, 2p with the small components Q = P/100, so that the cross densities
    // P_iQ_j have the integer leading powers of the series convention.
    void SetUp() override {
        OrbitalTest::SetUp();
        hydrogen_set();
        for (int i = 1; i <= 3; ++i) {
            wfpq_rec& w = Mod_OrbStore.wfpq(i);
            for (int n = 1; n <= grid_param.npts; ++n) w.q(n) = 0.01 * w.p(n);
            for (int m = 1; m <= nser; ++m) w.aq(m) = 0.01 * w.ap(m);
        }
    }
    // sum_t ser_sp(t) r^(lead+t-1) at r(1).
    static double series_at_r1(int lead) {
        const double r1 = Mod_RadMesh.r(1);
        double s = 0.0;
        for (int t = nser; t >= 1; --t) s = s * r1 + origin_series.ser_sp(t);
        return s * std::pow(r1, lead);
    }
};

TEST_F(RetardedSeries, SeriesMeetsTheGridValueAtTheFirstPoint) {
    struct Case {
        int i, j, k, mode;
    };
    // For mode < 0 the pair's leading power is at least k + 2, the lowest power the series holds.
    const Case cases[] = {{1, 1, 0, 0}, {1, 2, 1, 0}, {2, 3, 1, 0}, {1, 3, 1, 1},
                          {1, 1, 0, 1}, {1, 1, 0, -1}, {1, 3, 1, -1}, {3, 3, 2, -1}};
    for (const Case& c : cases) {
        for (double omega : {1e-3, 0.1, 1.0, 3.0}) {
            // For mode < 0 the two 1/omega^2 parts cancel: a few digits fewer.
            if (c.mode < 0 && omega < 0.01) continue;
            const double tol = c.mode < 0 ? 1e-7 : 1e-8;
            SCOPED_TRACE(testing::Message() << c.i << c.j << " k " << c.k << " mode " << c.mode
                                            << " omega " << omega);
            YZKRET(c.i, c.j, c.k, c.mode, grid_param.npts, omega);
            const double u1 = Mod_RadMesh.sp(1);
            EXPECT_NEAR(series_at_r1(c.mode < 0 ? c.k + 2 : c.k), u1, tol * std::fabs(u1));
        }
    }
}

}  // namespace
}  // namespace krv::test
