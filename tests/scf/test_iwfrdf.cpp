// Starting orbitals: hydrogenic starts against the Dirac energies, and the refusals of the
// starting-orbital routines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/scf/iwfrdf.h"
#include "tests/scf/scf_fixture.h"

namespace krv {
namespace {

// The arrays and one_s are public because the refusal cases reach them through an Iwfrdf&, which a
// derived test class may not do with protected members. text() is called on the test object itself
// and can stay protected.
class Iwfrdf : public test::ScfTest {
  public:
    FArray<int, 1> ido;
    FArray<double, 1> zhyd;
    // One 1s orbital of a point nucleus of charge z, started hydrogenic.
    void one_s(double z) {
        // The grid comes before the allocation, which takes the orbital length from
        // grid_param.npts.
        point_grid(z);
        Mod_deforbit.norb = 1;
        KRVZOQ_ALOC("wfpq", true, 1, grid_param.npts);
        jjqnum_rec& q = Mod_deforbit.jjqnum(1);
        q = jjqnum_rec{1, 0, -1, 1, 0, 0, 1};
        Mod_deforbit.laborb_jj(1) = "     1s ";
        ido.allocate(1);
        zhyd.allocate(1);
        ido(1) = 2;
        zhyd(1) = z;
        level_state.npart_lev = 1;
        scf_control.nbstep = 1;
        scf_control.iscf = -1;
        scf_control.scale = 100.0;
        scf_steps.step(1).zstep = z;
        scf_steps.step(1).thresh = 1e-6;
    }
  protected:
    std::string text() {
        std::string s;
        for (const auto& l : listing_lines()) s += l + "\n";
        return s;
    }
};

TEST_F(Iwfrdf, HydrogenicStartIsTheDiracLevel) {
    // The 1s level is (gamma - 1) c^2 with gamma = sqrt(1 - (z/c)^2). For z = 92 gamma is about
    // 0.741 and the level about -4861 hartree, against -z^2/2 = -4232 without relativity. Even at
    // z = 1 the two differ by some 1.3e-5 relative, far above the tolerance.
    for (const double z : {1.0, 92.0}) {
        SCOPED_TRACE(z);
        one_s(z);
        IWFRDF(ido, zhyd);
        ASSERT_EQ(Mod_TracErr.nerr, 0);
        const double g = dirac_gamma(z);
        const double want = (g - 1.0) * test::light_speed * test::light_speed;
        EXPECT_NEAR(Mod_OrbStore.wfpq(1).en, want, 1e-8 * std::abs(want));
        EXPECT_NEAR(Mod_OrbStore.wfpq(1).gam, g, 1e-14);
        EXPECT_GT(Mod_OrbStore.wfpq(1).np, 100);
        reset_modules();
        KRVZOQ_ALOCW(grid_param.npts, false);
    }
}

TEST_F(Iwfrdf, RefusalsOfTheStartingOrbitals) {
    struct Case {
        const char* message;
        std::function<void(Iwfrdf&)> run;
    };
    // The last case sets lorb_sorted so that the ordering refusal of the case before it cannot
    // stop the run first.
    const Case cases[] = {
        {" spin must be 1/2 or 0 for exotic particule",
         [](Iwfrdf& t) {
             t.one_s(6.0);
             Mod_deforbit.jjqnum(1).dif = kDifExotic;
             exo_opts.ispin2 = 2;
             IWFRDF(t.ido, t.zhyd);
         }},
        {" Ordering not done ",
         [](Iwfrdf& t) {
             t.one_s(2.0);
             level_state.lorb_sorted = false;
             IWFRCI(t.ido);
         }},
        {" cannot be zero to initialize spline box",
         [](Iwfrdf& t) {
             t.one_s(2.0);
             level_state.lorb_sorted = true;
             run_options.ispl_ci = 1;
             run_options.iener = 3;
             rci_basis.niorb_ci(1) = 1;
             t.ido(1) = 4;
             IWFRCI(t.ido);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // With a fresh listing a message left by an earlier case cannot satisfy the search. The
        // message is checked besides the status because another fatal stop, even one inside one_s,
        // would give the same status.
        fresh_listing();
        EXPECT_EQ(stop_status([&] { c.run(*this); }), kExitFatal);
        EXPECT_NE(text().find(c.message), std::string::npos) << text();
        reset_modules();
        KRVZOQ_ALOCW(grid_param.npts, false);
    }
}

}  // namespace
}  // namespace krv
