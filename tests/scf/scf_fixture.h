#pragma once
// Orbitals for the SCF-stage tests: the analytic orbitals of the radial tests with their
// principal numbers and occupations, and the average-level tables sized for them.
#include <gtest/gtest.h>

#include <string>

#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {

class ScfTest : public OrbitalTest {
  protected:
    // Orbital i: P = r^gam poly e^(-beta r), Q = 0, principal number n, occupation occ.
    static void orbital(int i, const std::string& label, int n, int kappa, const Analytic& p,
                        double occ) {
        const Analytic q{p.gam, {0.0}, p.a};
        put_orbital(i, p, &q, kappa, pad(label, 8), true);
        Mod_deforbit.jjqnum(i).n = n;
        Mod_OrbStore.wfpq(i).occup = occ;
    }
    // vs and avs of the potential store for the orbitals of the level.
    static void potential_store() {
        Mod_ScfPot.vs.allocate(grid_param.npts, Mod_deforbit.norb);
        Mod_ScfPot.avs.allocate(nser, Mod_deforbit.norb);
    }
    // F^k coefficient slot of the pair (a, b) (a <= b), as the average tables lay it out.
    static double& fk(int a, int b, int k) {
        return Mod_CofAng.afgk(Mod_CofAng.nplfg(a, b) + k / 2);
    }
};

}  // namespace krv::test
