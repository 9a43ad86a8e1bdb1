// One-electron integrals of the Dirac 1s orbital of a point nucleus against closed forms and
// quoted values, and the one-electron bad-input reports.
#include <gtest/gtest.h>

#include <cmath>

#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {
namespace {

struct DiracCase {
    double z;
    double amordf, ekirdf, rkirdf;  // quoted values
};
// AMORDF is the Dirac eigenvalue c^2 (gamma - 1); EKIRDF and RKIRDF the closed-form values.
const DiracCase dirac_cases[] = {
    {1.0, -0.5000066565965501, 0.5000133133703437, 0.6250122556592898},
    {10.0, -50.0667420168693, 50.13366245177081, 6.262296716033945},
    {80.0, -3532.1920933353, 3941.343028033743, 58.09556192548666},
};

class Dirac1s : public OrbitalTest, public ::testing::WithParamInterface<DiracCase> {};

TEST_P(Dirac1s, NormEnergyKineticSlaterAndPeak) {
    const DiracCase& dc = GetParam();
    point_grid(dc.z);
    orbitals(1);
    dirac_1s(1, dc.z);
    const wfpq_rec& w = Mod_OrbStore.wfpq(1);
    EXPECT_NEAR(SDIIN2(w.p, w.ap, w.q, w.aq, w.gam, w.np, 0, 0), 1.0, 1e-10);
    const double g = dirac_gamma(dc.z);
    EXPECT_LT(rel_err(AMORDF(1, 1), light_speed * light_speed * (g - 1.0)), 1e-8);
    EXPECT_LT(rel_err(AMORDF(1, 1), dc.amordf), 1e-8);
    EXPECT_LT(rel_err(EKIRDF(1), dc.ekirdf), 1e-8);
    EXPECT_LT(rel_err(RKIRDF(1, 1, 1, 1, 0), dc.rkirdf), 1e-8);
    EXPECT_LT(rel_err(RMAXDENS_WFREL(1), g / dc.z), 1e-3);
    // <r> = (2 gamma + 1) / (2 Z)
    EXPECT_LT(rel_err(DSORDF(1, 1, 1, 1, 0.0), (2.0 * g + 1.0) / (2.0 * dc.z)), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(PointNucleus, Dirac1s, ::testing::ValuesIn(dirac_cases));

}  // namespace
}  // namespace krv::test
