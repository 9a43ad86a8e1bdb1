// One-electron integrals of the Dirac 1s orbital of a point nucleus against closed forms and
// quoted values, and the one-electron bad-input reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

using OneElectron = OrbitalTest;

// Orbital i as a spin-0 orbital of the exotic particle (kind 7, set -99).
void make_klein_gordon(int i) {
    jjqnum_rec& o = Mod_deforbit.jjqnum(i);
    o.spin = 0;
    o.kind = 7;
    o.dif = kDifExotic;
    o.jj2 = 0;
}

// For an eigenfunction of the Klein-Gordon equation the averaged energy is its eigenvalue:
// P = r^s e^(-lambda r), s = 1/2 + sqrt(1/4 - (Z/c)^2), E = mc^2 / sqrt(1 + (Z/(c s))^2),
// lambda = E Z / (c^2 s), here for a particle of unit mass.
TEST_F(OneElectron, KleinGordonEigenvalue) {
    const double z = 10.0, c = light_speed;
    point_grid(z);
    orbitals(1);
    const double s = 0.5 + std::sqrt(0.25 - (z / c) * (z / c));
    const double e = c * c / std::sqrt(1.0 + (z / (c * s)) * (z / (c * s)));
    const double lam = e * z / (c * c * s);
    store(1, "1s", -1, s, {1.0}, {0.0}, lam);
    make_klein_gordon(1);
    // The averaged energy takes the orbital as normalised.
    const wfpq_rec& w = Mod_OrbStore.wfpq(1);
    const double f = 1.0 / std::sqrt(SDIIN2(w.p, w.ap, w.q, w.aq, w.gam, w.np, 0, 0));
    for (int n = 1; n <= grid_param.npts; ++n) Mod_OrbStore.wfpq(1).p(n) *= f;
    for (int m = 1; m <= nser; ++m) Mod_OrbStore.wfpq(1).ap(m) *= f;
    EXPECT_LT(rel_err(AMORDF(1, 1), e - c * c), 1e-8);
}

// h|1s> = E|1s> for the Dirac 1s of the nucleus, so <f|h|1s> = E <f|1s> for any f of the same
// kappa, here the 1s shape of charge 13; the operator is symmetric, so <1s|h|f> is the same.
TEST_F(OneElectron, OffDiagonalElementOfAnEigenfunction) {
    const double z = 10.0;
    point_grid(z);
    orbitals(2);
    dirac_1s(1, z);
    dirac_1s(2, 13.0);
    const double e = light_speed * light_speed * (dirac_gamma(z) - 1.0);
    const double overlap = DSORDF(1, 2, 0, 1, 0.0);
    EXPECT_LT(rel_err(AMORDF(1, 2), e * overlap), 1e-8);
    EXPECT_LT(rel_err(AMORDF(2, 1), e * overlap), 1e-8);
}

TEST_F(OneElectron, DifferentKappaGivesZeroAndLeavesTheWorkVectors) {
    hydrogen_set();
    Mod_RadMesh.p.fill(7.0);
    Mod_RadMesh.work.fill(7.0);
    EXPECT_EQ(AMORDF(1, 3), 0.0);
    EXPECT_EQ(Mod_RadMesh.p(10), 7.0);
    EXPECT_EQ(Mod_RadMesh.work(10), 7.0);
}

// The kinetic energy of the Dirac 1s of Z = 1 is Z^2/2 up to order (Z/c)^2.
TEST_F(OneElectron, KineticEnergyOfSmallZTendsToZSquaredOverTwo) {
    point_grid(1.0);
    orbitals(1);
    dirac_1s(1, 1.0);
    EXPECT_NEAR(EKIRDF(1), 0.5, 2e-5);
    nucleus_param.redm_el = 0.5;  // the reduced-mass factor scales the kinetic energy
    EXPECT_NEAR(EKIRDF(1), 0.25, 1e-5);
}

TEST_F(OneElectron, DensityPeakAtAnEndIsTheGridRadius) {
    point_grid(1.0);
    orbitals(3);
    store(1, "1s", -1, 0.0, {1.0}, {0.0}, 5.0);  // e^(-5r): largest at the first point
    store(2, "2p", -2, 2.0, {1.0}, {0.0}, 0.5);  // r^2 e^(-r/2), cut before its peak at 4
    Mod_OrbStore.wfpq(2).np = 101;
    hydrogen_2p(3);
    EXPECT_EQ(RMAXDENS_WFREL(1), Mod_RadMesh.r(1));
    EXPECT_EQ(RMAXDENS_WFREL(2), Mod_RadMesh.r(101));
    EXPECT_NEAR(RMAXDENS_WFREL(3), 4.0, 4e-3);
    Mod_OrbStore.wfpq(3).np = 0;
    EXPECT_EQ(RMAXDENS_WFREL(3), 0.0);
}

class OneElectronStops : public OrbitalTest {
protected:
    void expect_stop(const std::vector<std::string>& texts) {
        bool stopped = false;
        try {
            AMORDF(1, 2);
        } catch (const RunStop&) {
            stopped = true;
        }
        EXPECT_TRUE(stopped);
        const std::vector<std::string> out = listing_lines();
        for (const std::string& text : texts) {
            bool found = false;
            for (const std::string& l : out) found = found || l.find(text) != std::string::npos;
            EXPECT_TRUE(found) << text;
        }
    }
};

TEST_F(OneElectronStops, OrbitalsOfDifferentParticles) {
    hydrogen_set();
    Mod_deforbit.jjqnum(2).kind = 1;
    expect_stop({" Error in programme amordf",
                 " Both orbitals should be for the same type of particle",
                 " FATAL ERROR JOB ENDED"});
}

// 1s and 2s as spin-0 orbitals in a potential 1000 times too strong: the spread of V between
// them outweighs the kinetic and rest-mass terms.
TEST_F(OneElectronStops, NegativeKleinGordonDiscriminant) {
    hydrogen_set();
    make_klein_gordon(1);
    make_klein_gordon(2);
    for (int n = 1; n <= grid_param.npts; ++n) Mod_RadMesh.vnuc(n) *= 1000.0;
    for (int m = 1; m <= nser; ++m) nucleus_param.ser_vnuc(m) *= 1000.0;
    expect_stop({" Error in programme amordf", " discriminant for KG <0"});
}

}  // namespace
}  // namespace krv::test
