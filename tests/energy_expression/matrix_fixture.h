#pragma once
// Levels of He and C with real orbitals: the grid of a point nucleus of charge Z, the orbitals
// solved one by one in the bare nuclear potential (SDI1BH, zsolv = Z) with the velocity of light
// multiplied by 1000 (the non-relativistic limit), the energy expressions of the levels as the
// builder writes them (their closed-form angular coefficients), and hh allocated.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/physical_constants.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "tests/energy_expression/scf_fixture.h"

namespace krv::test {

struct MatrixLevel {
    std::string tag;
    int z;
    std::vector<LevelOrb> orbs;
    std::vector<FileEntry> coul;
};

inline const std::vector<MatrixLevel>& matrix_levels() {
    const double r2 = std::sqrt(2.0);
    static const std::vector<MatrixLevel> levels = {
        {"s00", 2, {{"1s", 1, -1, {1}}, {"2s", 2, -1, {1}}}, {{'g', 1.5, 1, 1, 0, {1, 2, 1, 2}}}},
        {"s20", 2, {{"1s", 1, -1, {1}}, {"2s", 2, -1, {1}}}, {{'g', -0.5, 1, 1, 0, {1, 2, 1, 2}}}},
        {"p12", 2, {{"1s", 1, -1, {1, 1}}, {"2p*", 2, 1, {1, 0}}, {"2p", 2, -2, {0, 1}}},
         {{'g', 1.0 / 18, 1, 1, 1, {1, 2, 1, 2}},
          {'g', 5.0 / 18, 2, 2, 1, {1, 3, 1, 3}},
          {'r', 4 * r2 / 9, 2, 1, 1, {1, 2, 1, 3}}}},
        {"h02", 2, {{"1s", 1, -1, {2, 1}}, {"2s", 2, -1, {0, 1}}},
         {{'g', 1.5, 2, 2, 0, {1, 2, 1, 2}}, {'r', 2 * r2, 2, 1, 0, {1, 1, 1, 2}}, {'o', 2 * r2, 2, 1, -99, {1, 2, 1, 2}}}},
        {"c20", 6, {{"1s", 1, -1, {2, 2}}, {"2s", 2, -1, {2, 2}}, {"2p*", 2, 1, {2, 0}}, {"2p", 2, -2, {0, 2}}},
         {{'f', 4.0 / 15, 2, 2, 2, {4, 4, 4, 4}}, {'g', 2 * r2 / 5, 2, 1, 2, {3, 4, 3, 4}}}},
        {"c24", 6, {{"1s", 1, -1, {2, 2}}, {"2s", 2, -1, {2, 2}}, {"2p*", 2, 1, {1, 0}}, {"2p", 2, -2, {1, 2}}},
         {{'f', -4.0 / 75, 2, 2, 2, {4, 4, 4, 4}},
          {'g', 3.0 / 50, 1, 1, 2, {3, 4, 3, 4}},
          {'r', 4 * r2 / 25, 2, 1, 2, {4, 4, 3, 4}}}},
        {"hes", 2, {{"1s", 1, -1, {2}}}, {}},
    };
    return levels;
}

inline const MatrixLevel& matrix_level(const std::string& tag) {
    for (const MatrixLevel& l : matrix_levels())
        if (l.tag == tag) return l;
    throw std::logic_error("no level " + tag);
}

class MatrixTest : public ScfLevelTest {
protected:
    // The grid and bare nuclear potential of charge z, light 1000 times faster.
    static void point_nucleus(int z) {
        KRVZOQ_ALOCW(grid_param.npts, false);
        grid_param.hmesh = 0.05;
        grid_param.bmesh = 0.1;
        grid_param.npnuc = 0;
        grid_param.maxuse = grid_param.npts;
        Mod_RadMesh.r(1) = 0.01 / z;
        MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, grid_param.hmesh, grid_param.bmesh,
                   grid_param.tmesh);
        nucleus_param.nz = z;
        nucleus_param.znuc = z;
        nucleus_param.nuc = 1;
        nucleus_param.ferc = 0.0;
        nucleus_param.redm_el = 1.0;
        NUCPOT_BLD(z);
        solver_state.alpha = phys::alpha / 1000.0;
        solver_state.zsolv = z;
        solver_state.tol_e = 1e-12;
        solver_state.max_eadj = 40;
    }

    // Every orbital of the level solved in the bare nuclear potential and stored.
    static void bare_orbitals() {
        const double alpha = solver_state.alpha, z = solver_state.zsolv;
        for (int t = 1; t <= grid_param.npts; ++t) Mod_RadMesh.v(t) = alpha * Mod_RadMesh.vnuc(t);
        for (int k = 1; k <= nser; ++k) origin_series.ser_v(k) = alpha * nucleus_param.ser_vnuc(k);
        for (int i = 1; i <= Mod_deforbit.norb; ++i) {
            wfpq_rec& w = Mod_OrbStore.wfpq(i);
            w.p.allocate(grid_param.npts);
            w.q.allocate(grid_param.npts);
            const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
            const double gam = std::sqrt(q.kappa * q.kappa - (alpha * z) * (alpha * z));
            double en = -z * z / (2.0 * q.n * q.n);
            int np = 0;
            SDI1BH(q.n, q.kappa, 0, en, gam, np);
            ASSERT_EQ(Mod_TracErr.nerr, 0);
            STWRDF(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, np, np, i, i);
            w.gam = gam;
            w.en = en;
        }
    }

    // The level with its orbitals, its energy expression read (icmul 0), hh allocated.
    void matrix_level(const MatrixLevel& l, const std::vector<int>& excl = {}) {
        level(l.orbs, excl);
        point_nucleus(l.z);
        bare_orbitals();
        energy_file(l.coul, {}, {}, false);
        double thr = 0.0, fac = 0.0;
        INKWRV(thr, fac, 0, true);
        const int nconf = Mod_ConfigParam.nconf;
        KRVZOQ_ALOC("hh", true, nconf, nconf);
        AVEKRV_ALOC(true);
        Mod_ScfState.cfread.allocate(nconf);
        Mod_ScfState.cfread.fill(-1);
        scf_control.iscf = -1;
    }
};

}  // namespace krv::test
