// Lagrange multipliers from the energy expression, against a non-relativistic closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/scf/lagrdf.h"
#include "tests/scf/scf_fixture.h"

namespace krv {
namespace {

class Lagrdf : public test::ScfTest {
  protected:
    // Li 1s^2 2s, one CSF, hydrogenic Z = 3 orbitals of the non-relativistic limit (Q = 0).
    void SetUp() override {
        ScfTest::SetUp();
        point_grid(3.0);
        orbitals(2);
        orbital(1, "1s", 1, -1, hydrogenic_1s(3.0), 2.0);
        orbital(2, "2s", 2, -1, hydrogenic_2s(3.0), 1.0);
        Mod_ConfigParam.nconf = 1;
        KRVZOQ_ALOC("norcon", true, 2, 1);
        Mod_CfgList.norcon(1, 1) = 2;
        Mod_CfgList.norcon(2, 1) = 1;
        level_state.cw.allocate(1);
        level_state.cw(1) = 1.0;
        Mod_ScfState.lagcode.allocate(2, 2);
        Mod_ScfState.lagcode.fill(-2);
        Mod_ScfState.iorb_flag.allocate(2);
        Mod_ScfState.iorb_flag(1) = -1;
        Mod_ScfState.iorb_flag(2) = 1;
        Mod_ScfState.epslag.allocate(1);
        Mod_ScfState.epslag.fill(0.0);
        for (int i = 1; i <= 2; ++i) scf_control.scf_opt(i) = "100000  ";
        AVEKRV_ALOC(true);
        AVEKRV(2);
    }
};

// The 1s-2s multiplier of code -1: eps q_1s q_2s = -R0(1s2s;2s2s) = -(512 sqrt2/84375) Z.
TEST_F(Lagrdf, LithiumOneSTwoSMultiplier) {
    // 1s is full in every CSF, so the average-level set-up codes the pair 0: as an iscf < 0 run
    // without any preset, no multiplier is formed.
    EXPECT_EQ(Mod_ScfState.lagcode(1, 2), 0);
    LAGRDF(0, 0);
    EXPECT_EQ(Mod_ScfState.epslag(1), 0.0);

    Mod_ScfState.lagcode(1, 2) = -1;
    LAGRDF(0, 0);
    const double want = -(512.0 * std::sqrt(2.0) / 84375.0) * 3.0;
    EXPECT_NEAR(Mod_ScfState.epslag(1) * 2.0 * 1.0, want, 1e-7 * std::abs(want));
    // The same pair from one orbital's side.
    Mod_ScfState.epslag(1) = 0.0;
    LAGRDF(1, 0);
    EXPECT_NEAR(Mod_ScfState.epslag(1) * 2.0, want, 1e-7 * std::abs(want));
}

// Two empty orbitals of a code -1 pair: the denominator is 0, the multiplier stored is 0.
TEST_F(Lagrdf, ZeroDenominatorStoresZero) {
    Mod_OrbStore.wfpq(1).occup = 0.0;
    Mod_OrbStore.wfpq(2).occup = 0.0;
    AVEKRV(2);
    Mod_ScfState.lagcode(1, 2) = -1;
    Mod_ScfState.epslag(1) = 7.0;
    LAGRDF(0, 0);
    EXPECT_EQ(Mod_ScfState.epslag(1), 0.0);
}

}  // namespace
}  // namespace krv
