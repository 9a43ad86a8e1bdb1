// The nucleus block of the listing: charge model lines, the isotope boxes and the reduced masses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "tests/radial/nucleus_fixture.h"

namespace krv {
namespace {

using NucleusBlock = test::NucleusTest;
using Lines = std::vector<std::string>;

// Compares the nucleus block that NUCPOT_PRT appends to the listing with expected text, line by
// line and to the last space. A table of cases gives the charge, the nucleus records and the
// wanted lines; the loop sets up the nucleus with NUCPOT_PAR_SET, overwrites the masses with fixed
// numbers and keeps only the lines added by the print call. A last pass reuses the palladium entry
// with a run option switched on. The star line below is the upper and lower edge of the boxes.
const std::string kStars = "     ********************************************************";

TEST_F(NucleusBlock, Layouts) {
    struct Case {
        const char *what;
        int z;
        double mass;          // < -1: no nucleus records
        const char *particle; // particle nucleus
        int iparti;
        double rms; // > 0: given with the mass
        Lines want;
    };
    // The uniform radius follows from the mean square radius as sqrt(5/3) times it: 1.2909944 *
    // 0.862 = 1.1128372 Fm. The first and last cases therefore show the same radii, one without
    // records and one with 0.862 given. Blocks with reduced masses end in an empty line; the
    // palladium block has none and ends at the star line.
    const Case cases[] = {
        {"hydrogen: uniform, isotope box, reduced mass",
         1,
         -2,
         "",
         -1,
         0.0,
         {"", " Uniform charge distribution:",
          "     nuclear radius         2.1029576E-05 a.u.         1.1128372E+00 Fm",
          "     mean square radius     1.6289439E-05 a.u.         8.6200000E-01 Fm", kStars,
          "     * Mass from The Ame2003 atomic mass evaluation (II)    *",
          "     * G. Audi, A.H. Wapstra and C. Thibault                *",
          "     * Nuclear Physics A729 p. 337-676 (2003)               *",
          "     * Element: H , Atomic number:   1, Nucleon number:   1 *",
          "     * Atomic Mass :   1.007825032070 +/- 0.000000000100 u  *", kStars,
          "     Mass of the ion for reduced mass      1.0072765E+00   u.",
          "                Electron reduced mass          0.9994557 a.u.", ""}},
        {"palladium, infinitely heavy: Fermi with thickness",
         46,
         400.5,
         "",
         -1,
         0.0,
         {"", " Fermi distribution:",
          "     nuclear radius         9.8651689E-05 a.u.         5.2204226E+00 Fm",
          "     mean square radius     8.4799570E-05 a.u.         4.4874000E+00 Fm",
          "     thickness parameter    4.3463701E-05 a.u.         2.3000000E+00 Fm", kStars,
          "     * Infinitely heavy nucleus, no recoil effects          *",
          "     * Element: Pd, Atomic number:  46                      *", kStars}},
        {"muon as the nucleus: point, particle box",
         1,
         0.0,
         "muon",
         -1,
         0.0,
         {"", " Point nucleus", kStars,
          "     * Nucleus is a particle (positron, muon, pion)         *",
          "     * Particle: mu, mass:      0.11343             *", kStars,
          "     Mass of the ion for reduced mass      1.0072765E+00   u.",
          "                Electron reduced mass          0.9994557 a.u.", ""}},
        {"isotope missing from the table, exotic particle: no box",
         1,
         300.0,
         "",
         1,
         0.862,
         {"", " Uniform charge distribution:",
          "     nuclear radius         2.1029576E-05 a.u.         1.1128372E+00 Fm",
          "     mean square radius     1.6289439E-05 a.u.         8.6200000E-01 Fm",
          "     Mass of the ion for e- reduced mass      1.0072765E+00   u.",
          "                   Electron reduced mass          0.9994557 a.u.",
          "   Mass of the ion for muon reduced mass      1.0078250E+00  u.",
          "                       muon reduced mass          0.8995844 a.u.", ""}},
    };
    for (const Case &c : cases) {
        // gtest runs SetUp once per test, so it is repeated here to keep one case's nucleus and
        // options out of the next.
        SetUp();
        atom(c.z, c.iparti);
        NucleusInput in;
        // The hydrogen case has mass -2 and passes the input as constructed; the muon case has
        // mass 0 and still gets records.
        if (c.mass >= -1) {
            in = c.rms > 0 ? records(c.mass, {c.rms}) : records(c.mass);
            in.particle = c.particle;
        }
        NUCPOT_PAR_SET(in);
        // Assigned after NUCPOT_PAR_SET, so the printed masses are these numbers whatever that
        // call stored. 1.00727646688 appears as 1.0072765E+00 and 0.999455679 as 0.9994557.
        nucleus_param.amnuc = 1.00727646688;
        nucleus_param.redm_el = 0.999455679;
        nucleus_param.amass = 1.00782503207;
        nucleus_param.redm_ex = 0.8995844;
        // The name shows up only in the case with iparti 1, as the label of the second pair of
        // mass lines.
        exo_opts.name = "muon";
        // Counted just before the print call, so lines listed during the setup stay out of the
        // comparison.
        const std::size_t before = listing_lines().size();
        NUCPOT_PRT();
        const Lines all = listing_lines();
        EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.want)
            << c.what;
    }
    // With the in-SCF vacuum polarisation the potential changes, the block does not.
    SetUp();
    atom(46);
    NUCPOT_PAR_SET(records(400.5));
    run_options.lvp_scf = true;
    NUCPOT_BLD(46.0);
    const std::size_t before = listing_lines().size();
    NUCPOT_PRT();
    const Lines all = listing_lines();
    // Index 1 is the palladium case, so its place in the table must not change.
    EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), cases[1].want);
}

} // namespace
} // namespace krv
