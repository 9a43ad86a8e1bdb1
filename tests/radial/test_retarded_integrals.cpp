// Retarded transverse-photon integrals: static limits, the frequency average, the run's alpha and
// the small-frequency limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "tests/radial/orbital_fixture.h"

namespace krv {
namespace {

class RetardedIntegrals : public test::OrbitalsTest {
  protected:
    void SetUp() override {
        OrbitalsTest::SetUp();
        solver_state = {};
        dirac_1s(1, 10.0);
        dirac_1s(2, 20.0);
        store(3, hydrogenic_2p(10.0), nullptr, -2, "2p");
        Mod_OrbStore.wfpq(3).q.fill(0.0);
        energies(-50.0, -200.0, -12.5);
    }
    static void energies(double e1, double e2, double e3) {
        Mod_OrbStore.wfpq(1).en = e1;
        Mod_OrbStore.wfpq(2).en = e2;
        Mod_OrbStore.wfpq(3).en = e3;
    }
    // The retarded integral at one frequency, as RKIRET forms it.
    static double at(int i, int j, int k, int l, int kk, int mode, double omega) {
        const FArray<wfpq_rec, 1>& wf = Mod_OrbStore.wfpq;
        const int n = std::max(std::min(wf(i).np, wf(j).np), std::min(wf(k).np, wf(l).np));
        YZKRET(i, j, kk, mode, n, omega);
        return DSORDF(k, l, 0, mode == 0 ? -1 : -2, mode < 0 ? kk + 2.0 : kk);
    }
};

TEST_F(RetardedIntegrals, EqualEnergiesGiveTheStaticIntegralsExactly) {
    EXPECT_EQ(RKIRET(1, 1, 2, 2, 0, 0), RKIRDF(1, 1, 2, 2, 0));
    EXPECT_EQ(RKIRET(1, 1, 2, 2, 1, 1), RKIMAG(1, 1, 2, 2, 1, 1));
    EXPECT_EQ(RKIRET(1, 1, 2, 2, 1, -1),
              2.5 * (RKIMAG(1, 1, 2, 2, 3, -1) - RKIMAG(1, 1, 2, 2, 1, -1)));
}

TEST_F(RetardedIntegrals, OneEvaluationForEqualFrequenciesOtherwiseTheMean) {
    const double alpha = solver_state.alpha;
    const double w12 = alpha * 150.0;
    EXPECT_EQ(RKIRET(1, 2, 1, 2, 1, 0), at(1, 2, 1, 2, 1, 0, w12));
    const double w32 = alpha * 187.5;
    EXPECT_EQ(RKIRET(1, 2, 3, 2, 1, 0), 0.5 * (at(1, 2, 3, 2, 1, 0, w12) + at(1, 2, 3, 2, 1, 0, w32)));
    // Second pair static: the static value enters the mean.
    EXPECT_EQ(RKIRET(1, 2, 3, 3, 1, 0), 0.5 * (at(1, 2, 3, 3, 1, 0, w12) + RKIRDF(1, 2, 3, 3, 1)));
}

TEST_F(RetardedIntegrals, FrequencyUsesTheRunsAlpha) {
    solver_state.alpha = 0.007297352567899266 / 2.0;  // light-speed multiplier 2
    const double w12 = solver_state.alpha * 150.0;
    EXPECT_EQ(RKIRET(1, 2, 1, 2, 0, 0), at(1, 2, 1, 2, 0, 0, w12));
}

// The retarded kernel integrates with the four-point interval rule (h/24, 13h/24) while the
// static integrals use the Adams Y^k kernels; at omega = 1e-4 (omega r ~ 1e-5) the two agree to
// the accuracy of the four-point rule on this grid (about 2e-6 for k = 2).
TEST_F(RetardedIntegrals, SmallFrequencyApproachesTheStaticIntegral) {
    for (int mode : {0, 1}) {
        for (int kk : {0, 1, 2}) {
            if (mode == 1 && kk == 0) continue;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " k " << kk);
            const double stat = mode == 0 ? RKIRDF(1, 2, 1, 2, kk) : RKIMAG(1, 2, 1, 2, kk, 1);
            const double ret = at(1, 2, 1, 2, kk, mode, 1e-4);
            EXPECT_NEAR(ret, stat, 5e-6 * std::abs(stat));
        }
    }
    const double stat = 2.5 * (RKIMAG(1, 2, 1, 2, 3, -1) - RKIMAG(1, 2, 1, 2, 1, -1));
    EXPECT_NEAR(at(1, 2, 1, 2, 1, -1, 1e-2), stat, 1e-4 * std::abs(stat));
}

TEST_F(RetardedIntegrals, OrbitalIndexZeroIsFatal) {
    bool stopped = false;
    try {
        RKIRET(1, 0, 2, 2, 0, 0);
    } catch (const RunStop&) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    const std::vector<std::string> out = listing_lines();
    EXPECT_NE(std::find(out.begin(), out.end(), " At least one orbital index < or =0"), out.end());
}

}  // namespace
}  // namespace krv
