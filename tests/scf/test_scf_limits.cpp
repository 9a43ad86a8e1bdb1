// The SCF iteration of single-configuration atoms, point nucleus, infinitely heavy, from bare
// hydrogenic starting orbitals with the default steps: Dirac-Fock energies against published
// values, the Hartree-Fock limits with the speed of light raised 1000-fold (Li needs its 1s-2s
// multiplier), the virial theorem of a point-Coulomb system at tight convergence, and the Breit
// terms in the SCF, whose orbitals must lower the energy they are derived from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_KWRVZOQ/scf/lagrdf.h"
#include "Prg_KWRVZOQ/scf/scf_iteration.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "tests/scf/scf_terms_fixture.h"

namespace krv::test {
namespace {

struct Shell {
    int n, kappa, occ;
    const char* label;
};

struct Result {
    double energy = 0.0;  // average energy of the configuration (exact for these atoms)
    double virial = 0.0;  // -2 c^2 sum q int Q^2 dr
    int code = -1;
    std::vector<double> orbital_energies;
};

class ScfAtoms : public OrbitalTest {
protected:
    static constexpr int kDefaultFactor = -99;  // the deck defaults: 50, 100 when tight
    // The atom Z with the given shells in one CSF, speed of light c; one step of threshold
    // 1e-9 (DEmax 1e-10) when tight, else the five default steps 1e-2 ... 1e-6.
    Result run(double z, double c, const std::vector<Shell>& shells, bool tight = false,
               int solver_steps = 40, int iter_fac = kDefaultFactor) {
        Mod_TracErr.track_alloc = 0;
        point_grid(z);
        const int norb = static_cast<int>(shells.size());
        KRVZOQ_ALOC("wfpq", true, norb, grid_param.npts);
        Mod_deforbit.norb = norb;
        solver_state.alpha = 1.0 / c;
        solver_state.zsolv = z;
        nucleus_param.redm_el = 1.0;
        Mod_ConfigParam.nconf = 1;
        Mod_CfgList.norcon.allocate(norb, 1);
        Mod_CfgList.avoid_cfg.allocate(1);
        level_state.cw.allocate(1);
        level_state.cw(1) = 1.0;
        Mod_ScfState_t& ss = Mod_ScfState;
        ss.iorb_flag.allocate(norb);
        ss.lagcode.allocate(norb, norb);
        ss.lagcode.fill(-2);
        ss.conv_orb.allocate(3, norb);
        ss.dwmax_orb.allocate(3, norb);
        ss.nodl = norb * (norb - 1) / 2;
        ss.epslag.allocate(std::max(ss.nodl, 1));
        const double alpha = solver_state.alpha;
        for (int i = 1; i <= grid_param.maxuse; ++i) Mod_RadMesh.v(i) = alpha * Mod_RadMesh.vnuc(i);
        for (int m = 1; m <= nser; ++m) origin_series.ser_v(m) = alpha * nucleus_param.ser_vnuc(m);
        for (int i = 1; i <= norb; ++i) {
            const Shell& sh = shells[static_cast<std::size_t>(i - 1)];
            jjqnum_rec& o = Mod_deforbit.jjqnum(i);
            o.n = sh.n;
            o.kappa = sh.kappa;
            o.l = sh.kappa < 0 ? -sh.kappa - 1 : sh.kappa;
            o.jj2 = 2 * std::abs(sh.kappa) - 1;
            Mod_deforbit.laborb_jj(i) = fmt::A(sh.label, 8);
            Mod_CfgList.norcon(i, 1) = static_cast<int16_t>(sh.occ);
            ss.iorb_flag(i) = sh.occ == 2 * std::abs(sh.kappa) ? -1 : 1;
            ss.conv_orb(1, i) = 0.5;
            scf_control.scf_opt(i) = "100000  ";
            // Hydrogenic start in the bare nucleus.
            const double gam = std::sqrt(sh.kappa * sh.kappa - std::pow(z * alpha, 2));
            double en = -z * z / (2.0 * sh.n * sh.n);
            int np = 0;
            solver_state.tol_e = 1e-10;
            solver_state.p0 = 1.0;
            SDI1BH(sh.n, sh.kappa, 0, en, gam, np);
            STWRDF(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, np, np, i, i);
            wfpq_rec& w = Mod_OrbStore.wfpq(i);
            w.gam = gam;
            w.en = en;
            w.occup = sh.occ;
        }
        int iodl = 0;
        for (int i = 1; i <= norb; ++i)
            for (int j = i + 1; j <= norb; ++j)
                if (Mod_deforbit.jjqnum(i).kappa == Mod_deforbit.jjqnum(j).kappa &&
                    (ss.iorb_flag(i) != -1 || ss.iorb_flag(j) != -1))
                    ++iodl;
        scf_control.iodl = iodl;
        scf_control.nbstep = tight ? 1 : 5;
        if (tight) scf_control.DEmax = 1e-10;
        for (int s = 1; s <= scf_control.nbstep; ++s) {
            scf_step& st = scf_steps.step(s);
            st.meth_sw = st.offd_sw = 1;
            st.iter_fac = iter_fac != kDefaultFactor ? iter_fac : (tight ? 100 : 50);
            st.zstep = z;
            st.thresh = tight ? 1e-9 : std::pow(10.0, -1 - s);
            st.cmix = 1.0;
        }
        AVEKRV_ALOC(true);
        KRVZOQ_ALOC("hh", true, 1, 1);
        ss.cfread.allocate(1);
        ss.cfread.fill(-1);
        run_options.lsj_wanted = false;
        scf_control.icmul = -1;  // one CSF: its coefficient stays 1, as the set-up report sets it
        Mod_ScfPot.scf_stat.allocate(6, norb);
        Result res;
        bool odl = false;
        solver_state.max_eadj = solver_steps;
        SCF_ITERATE(0.0, 0.0, 0, res.code, 1, 0, odl);
        if (solver_steps <= 1 || iter_fac == 0) return res;
        EXPECT_EQ(Mod_TracErr.nerr, 0);
        HDIKRV(0.0, 0.0, 0, scf_control.nbstep, scf_control.nbstep, 1);
        // Average energy: one-electron energies, F^k and G^k with their energy-form coefficients.
        double sq = 0.0;
        for (int a = 1; a <= norb; ++a) {
            const wfpq_rec& w = Mod_OrbStore.wfpq(a);
            res.orbital_energies.push_back(w.en);
            res.energy += w.occup * AMORDF(a, a);
            sq += w.occup * SDIIC2(w.q, w.aq, w.q, w.aq, w.gam, w.gam, w.np, 0, 0);
            const jjqnum_rec& qa = Mod_deforbit.jjqnum(a);
            for (int b = 1; b <= a; ++b) {
                const jjqnum_rec& qb = Mod_deforbit.jjqnum(b);
                for (int k = 0; k <= std::min(qa.jj2, qb.jj2); k += 2)
                    res.energy += CFGHDF(a, b, k, 2) * RKIRDF(a, a, b, b, k);
                if (a == b) continue;
                const int kmin = std::abs(qa.jj2 - qb.jj2) / 2 + (qa.kappa * qb.kappa < 0 ? 1 : 0);
                for (int k = kmin; k <= (qa.jj2 + qb.jj2) / 2; k += 2)
                    res.energy -= CFGHDF(a, b, k, 3) * RKIRDF(a, b, a, b, k);
            }
        }
        res.virial = -2.0 * c * c * sq;
        return res;
    }
};

const std::vector<Shell> kHe = {{1, -1, 2, "1s"}};
const std::vector<Shell> kLi = {{1, -1, 2, "1s"}, {2, -1, 1, "2s"}};
const std::vector<Shell> kBe = {{1, -1, 2, "1s"}, {2, -1, 2, "2s"}};
const std::vector<Shell> kNe = {{1, -1, 2, "1s"}, {2, -1, 2, "2s"}, {2, 1, 2, "2p*"}, {2, -2, 4, "2p"}};

// Breit energy of the average tables: magnetic pair terms a1 M(ji;ji) + a2 M(ji;ij) +
// a3 M(ij;ij) and self terms half their sum (the CSF average of the Hamiltonian), retardation
// terms r1..r4 pairing the inner and outer kernels of the two cross densities.
double breit_energy() {
  const int norb = Mod_deforbit.norb; Mod_CofAng_t& c = Mod_CofAng; double e = 0;
  for (int i = 1; i <= norb; ++i) for (int j = 1; j <= i; ++j) {
    const jjqnum_rec& a = Mod_deforbit.jjqnum(i); const jjqnum_rec& b = Mod_deforbit.jjqnum(j);
    int kmin, kmax; ACKMAK(i, j, kmin, kmax);
    const int w = i*(i-1)/2 + j;
    for (int k = kmin; k <= kmax; k += 2) {
      const int col = c.nplmag(w) + k/2;
      const double a1 = c.amag(1,col), a2 = c.amag(2,col), a3 = c.amag(3,col);
      if (i == j) e += 0.5*(a1+a2+a3)*RKIMAG(i,i,i,i,k,1);
      else e += a1*RKIMAG(j,i,j,i,k,1) + a2*RKIMAG(j,i,i,j,k,1) + a3*RKIMAG(i,j,i,j,k,1);
    }
    if (i == j || !run_options.lret_scf) continue;
    int k0 = std::abs(a.jj2 - b.jj2)/2; if ((a.l + b.l + k0) % 2) ++k0;
    for (int k = k0; k <= (a.jj2+b.jj2)/2; k += 2) {
      const int col = c.nplret(w) + k/2;
      auto D = [&](int p, int q, int r, int t) { return RKIMAG(p,q,r,t,k+1,-1) - RKIMAG(p,q,r,t,k-1,-1); };
      e += c.aret(1,col)*D(i,j,j,i) + c.aret(2,col)*D(j,i,i,j) + c.aret(3,col)*D(j,i,j,i) + c.aret(4,col)*D(i,j,i,j);
    }
  }
  return e;
}
TEST_F(ScfAtoms, DiracFockEnergiesOfClosedShells) {
    struct Case {
        const char* name;
        double z;
        const std::vector<Shell>* shells;
        double energy, tol;
    };
    const Case cases[] = {
        {"He", 2, &kHe, -2.8618133, 2e-7},
        {"Be", 4, &kBe, -14.5758923, 2e-6},
        {"Ne", 10, &kNe, -128.6919695, 1e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const Result r = run(c.z, light_speed, *c.shells);
        EXPECT_EQ(r.code, 0);
        EXPECT_NEAR(r.energy, c.energy, c.tol);
        if (c.z == 10) {
            const double want[4] = {-32.817472, -1.935846, -0.852829, -0.848267};
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.orbital_energies[static_cast<std::size_t>(i)], want[i], 2e-5) << i;
        }
    }
}

TEST_F(ScfAtoms, HartreeFockLimits) {
    struct Case {
        const char* name;
        double z;
        const std::vector<Shell>* shells;
        double energy, tol;
    };
    const Case cases[] = {
        {"He", 2, &kHe, -2.8616800, 2e-7},
        {"Li 1s2 2s: the 1s-2s pair has a multiplier", 3, &kLi, -7.4327269, 2e-6},
        {"Be", 4, &kBe, -14.5730232, 2e-6},
        {"Ne", 10, &kNe, -128.5470981, 5e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const Result r = run(c.z, 1000.0 * light_speed, *c.shells);
        EXPECT_EQ(r.code, 0);
        EXPECT_NEAR(r.energy, c.energy, c.tol);
    }
}

TEST_F(ScfAtoms, VirialTheoremAtTightConvergence) {
    for (auto [name, z, shells] : {std::tuple{"He", 2.0, &kHe}, std::tuple{"Ne", 10.0, &kNe}}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        const Result r = run(z, light_speed, *shells, true);
        EXPECT_EQ(r.code, 0);
        EXPECT_NEAR(r.virial / r.energy, 1.0, 1e-7);
    }
}

// Li 1s2 2s: at convergence the multiplier of the 1s-2s pair from the potentials (ODLRDF, in
// the iteration) equals the one from the energy expression (LAGRDF) on the same orbitals.
TEST_F(ScfAtoms, MultipliersFromPotentialsAndFromTheEnergyExpressionAgree) {
    for (double c : {light_speed, 1000.0 * light_speed}) {
        SCOPED_TRACE(c);
        TearDown();
        SetUp();
        const Result r = run(3, c, kLi, true);
        ASSERT_EQ(r.code, 0);
        const int ip = 1;  // the pair (1, 2)
        const double odl = Mod_ScfState.epslag(ip);
        ASSERT_NE(odl, 0.0);
        Mod_ScfState.lagcode(1, 2) = -1;
        Mod_ScfState.epslag(ip) = 0.0;
        LAGRDF(0, 0);
        EXPECT_NEAR(Mod_ScfState.epslag(ip), odl, 1e-6 * std::abs(odl));
    }
}

// An orbital solved more often than 8 |t3| times in a step ends the SCF with code 4, the results
// table and the count cleared.  Only t3 = 0, which the SCF-input reader refuses, gets there
// before the step's own limit of |t3| solutions per varied orbital.
TEST_F(ScfAtoms, TooManySolutionsOfOneOrbitalEndTheIteration) {
    Mod_TracErr.lfail[1] = false;
    const Result r = run(10, light_speed, kNe, true, 40, 0);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_FALSE(Mod_TracErr.lfail[1]);
    bool reported = false, table = false;
    for (const std::string& l : listing_lines()) {
        reported = reported || l == " too many iterations for a given orbital";
        table = table || l.rfind(" Results for cycle No.  1", 0) == 0;
    }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(table);
}

// A solver that gives up (one energy step allowed) stops the iteration with the orbital's
// label; the error stays counted, the potential store is released.
TEST_F(ScfAtoms, SolverFailureStopsTheIteration) {
    const Result r = run(10, light_speed, kNe, false, 1);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    bool named = false;
    for (const std::string& l : listing_lines()) named = named || l.rfind(" For orbital ", 0) == 0;
    EXPECT_TRUE(named);
    EXPECT_FALSE(Mod_ScfPot.vs.allocated());
    EXPECT_FALSE(Mod_ScfPot.xps.allocated());
}

// Ne with the magnetic (and retardation) terms in the SCF: its total energy lies below that of
// the Coulomb orbitals, by a small fraction of the Breit energy; the last-step rules leave
// the builders' call counts odd (magnetic) and 1 modulo 4 (retardation).
TEST_F(ScfAtoms, BreitInTheScfLowersItsEnergy) {
    for (bool ret : {false, true}) {
        SCOPED_TRACE(ret ? "magnetic and retardation" : "magnetic");
        TearDown();
        SetUp();
        run_options.nbreit = 1;
        const Result coulomb = run(10, light_speed, kNe);
        run_options.lmag_scf = true;
        run_options.lret_scf = ret;
        AVEKRV_ALOC(false);
        AVEKRV_ALOC(true);
        AVEKRV(Mod_deforbit.norb);
        const double e0 = coulomb.energy + breit_energy();
        const double b0 = breit_energy();
        TearDown();
        SetUp();
        run_options.nbreit = 1;
        run_options.lmag_scf = true;
        run_options.lret_scf = ret;
        const Result breit = run(10, light_speed, kNe);
        const double e1 = breit.energy + breit_energy();
        EXPECT_EQ(breit.code, 0);
        EXPECT_LE(e1, e0 + 1e-8 * std::abs(e0));
        EXPECT_LT(e0 - e1, 0.05 * std::abs(b0));
        EXPECT_EQ(Mod_ScfPot.ncyc_mag % 2, 1);
        if (ret) {
            EXPECT_EQ(Mod_ScfPot.ncyc_ret % 4, 1);
        }
    }
}

}  // namespace
}  // namespace krv::test
