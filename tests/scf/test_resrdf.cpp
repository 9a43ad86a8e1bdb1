// The results table of a hydrogen-like uranium 1s: radial moments against the Dirac closed
// form, the radius of the density maximum and the one-particle total energy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/scf/resrdf.h"
#include "tests/scf/scf_fixture.h"

namespace krv {
namespace {

class Resrdf : public test::ScfTest {};

TEST_F(Resrdf, UraniumMomentsAndTotal) {
    const double z = 92.0;
    point_grid(z);
    orbitals(1);
    dirac_1s(1, z);
    Mod_deforbit.jjqnum(1).n = 1;
    Mod_OrbStore.wfpq(1).occup = 1.0;
    const double g = dirac_gamma(z);
    Mod_OrbStore.wfpq(1).en = (g - 1.0) * test::light_speed * test::light_speed;
    EXPECT_NEAR(g, 0.7411346271, 1e-10);
    // <r^k> = G(2g+1+k) / (G(2g+1) (2Z)^k).
    for (const int k : {4, 2, 1, -1}) {
        const double want = std::tgamma(2 * g + 1 + k) / (std::tgamma(2 * g + 1) * std::pow(2 * z, k));
        EXPECT_NEAR(DSORDF(1, 1, k, 1, 0.0), want, 1e-8 * want) << k;
    }
    EXPECT_NEAR(RMAXDENS_WFREL(1), g / z, 1e-3 * g / z);

    Mod_ScfState.ecomp.fill(0.0);
    scf_control.iscf = -1;
    double etot = 0.0;
    RESRDF(0, etot);
    EXPECT_NEAR(etot, -4861.1979040, 1e-8 * 4861.2);  // the Dirac 1s energy
    EXPECT_NEAR(Mod_ScfState.ecomp(14), -z * DSORDF(1, 1, -1, 1, 0.0), 1e-8 * z * 124.134);  // point nucleus
    bool row = false, flagged = false;
    for (const std::string& l : listing_lines()) {
        // R Max, <r^4>, <r^2>, <r>, <1/r>: no <r^-3> for an s orbital
        // (R Max is the vertex of a parabola through three grid points: checked above to 1e-3)
        row = row || (l.size() == 9 + 11 + 4 * 12 &&
                      l.substr(20) == " 1.85310E-07 2.55315E-04 1.34906E-02 1.24134E+02");
        flagged = flagged || l.find("Normalization error") != std::string::npos;
    }
    EXPECT_TRUE(row) << [&] { std::string s; for (const auto& l : listing_lines()) s += l + "\n"; return s; }();
    EXPECT_FALSE(flagged);
}

}  // namespace
}  // namespace krv
