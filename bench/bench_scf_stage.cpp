// Speed goals of the SCF stage without iterations: starting orbitals of Xe (17 orbitals,
// Thomas-Fermi) IWFRDF <= 15 ms; the integral and results tables of Xe TABKRV + RESRDF <= 30
// ms; the stage's own work for a Ne level (starting orbitals, average tables, tables) <= 10 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/scf/iwfrdf.h"
#include "Prg_KWRVZOQ/scf/resrdf.h"
#include "Prg_KWRVZOQ/scf/tabkrv.h"

namespace {

using namespace krv;

// One relativistic subshell. A star in the label marks positive kappa, that is j = l - 1/2.
struct Orb {
    const char* label;
    int n, kappa;
};
const std::vector<Orb> kXe = {{"1s", 1, -1}, {"2s", 2, -1}, {"2p*", 2, 1}, {"2p", 2, -2},
                              {"3s", 3, -1}, {"3p*", 3, 1}, {"3p", 3, -2}, {"3d*", 3, 2},
                              {"3d", 3, -3}, {"4s", 4, -1}, {"4p*", 4, 1}, {"4p", 4, -2},
                              {"4d*", 4, 2}, {"4d", 4, -3}, {"5s", 5, -1}, {"5p*", 5, 1},
                              {"5p", 5, -2}};
// Takes the first four entries of kXe, so their order matters. kXe is defined above in the same
// file and is therefore initialised before it is copied here.
const std::vector<Orb> kNe(kXe.begin(), kXe.begin() + 4);

// Start options and charges for IWFRDF, one per orbital; level() sizes and fills them anew for the
// atom in question.
FArray<int, 1> g_ido;
FArray<double, 1> g_zhyd;

// A closed-shell level of nuclear charge z (point nucleus, one CSF) with its orbitals.
void level(const std::vector<Orb>& orbs, int z) {
    // The modules are reset before anything is allocated or set, so a second benchmark starts from
    // the same state as the first.
    reset_modules();
    fio::open(io_units.iout, "/dev/null", fio::Status::Unknown);
    KRVZOQ_ALOCW(grid_param.npts, false);
    Mod_RadMesh.r(1) = 0.01 / z;
    MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, 0.05, 0.1, 1e-12);
    nucleus_param.nz = z;
    nucleus_param.znuc = z;
    nucleus_param.nuc = 1;
    nucleus_param.atmass = 1e38;
    NUCPOT_BLD(z);
    const int n = static_cast<int>(orbs.size());
    Mod_deforbit.norb = n;
    KRVZOQ_ALOC("wfpq", true, n, grid_param.npts);
    KRVZOQ_ALOC("norcon", true, n, 1);
    Mod_ConfigParam.nconf = 1;
    level_state.cw.allocate(1);
    level_state.cw(1) = 1.0;
    // The atom is neutral, so z must equal the sum of the full subshells in orbs: 2 + 2 + 2 + 4 =
    // 10 for kNe and 54 for kXe.
    level_state.npart_lev = z;
    Mod_ScfState.lagcode.allocate(n, n);
    Mod_ScfState.lagcode.fill(-2);
    Mod_ScfState.iorb_flag.allocate(n);
    Mod_ScfState.iorb_flag.fill(-1);
    // Room for one value per pair of different orbitals plus one element: 137 for the 17 orbitals
    // of Xe, 7 for the four of Ne.
    Mod_ScfState.epslag.allocate(n * (n - 1) / 2 + 1);
    g_ido.allocate(n);
    g_zhyd.allocate(n);
    for (int i = 1; i <= n; ++i) {
        const Orb& o = orbs[static_cast<std::size_t>(i - 1)];
        jjqnum_rec& q = Mod_deforbit.jjqnum(i);
        q.n = o.n;
        q.kappa = o.kappa;
        q.l = o.kappa < 0 ? -o.kappa - 1 : o.kappa;
        q.jj2 = 2 * std::abs(o.kappa) - 1;
        std::string lab = o.label;
        // Right-justifies the label in seven characters and adds a blank, eight in all. A label
        // longer than seven would make the unsigned difference wrap to a huge length.
        Mod_deforbit.laborb_jj(i) = std::string(7 - lab.size(), ' ') + lab + " ";
        // A full subshell holds 2j + 1 electrons, which is jj2 + 1: six for 3d with kappa = -3.
        // With a single CSF of weight one, the mean occupation is the same number.
        Mod_CfgList.norcon(i, 1) = static_cast<int16_t>(q.jj2 + 1);
        Mod_OrbStore.wfpq(i).occup = q.jj2 + 1;
        scf_control.scf_opt(i) = "100000  ";
        g_ido(i) = 1;
        g_zhyd(i) = z;
    }
    scf_control.nbstep = 1;
    scf_control.iscf = -1;
    scf_control.scale = 100.0;
    scf_steps.step(1).zstep = z;
    scf_steps.step(1).thresh = 1e-6;
    AVEKRV_ALOC(true);
}

// Every orbital solved, none left without points.
bool all_solved() {
    // An error count other than zero fails the check at once, even if the orbitals have points.
    if (Mod_TracErr.nerr != 0) return false;
    for (int i = 1; i <= Mod_deforbit.norb; ++i)
        if (Mod_OrbStore.wfpq(i).np <= 0) return false;
    return true;
}

void BM_IwfrdfXenon(benchmark::State& s) {
    level(kXe, 54);
    IWFRDF(g_ido, g_zhyd);
    // The check follows an untimed first call, so it costs nothing in the loop. After
    // SkipWithError the timed loop makes no passes, and a failed solution can't be reported as a
    // fast one.
    if (!all_solved()) s.SkipWithError("a starting orbital was not solved");
    for (auto _ : s) IWFRDF(g_ido, g_zhyd);
}
BENCHMARK(BM_IwfrdfXenon)->Unit(benchmark::kMillisecond);

void BM_TablesXenon(benchmark::State& s) {
    level(kXe, 54);
    IWFRDF(g_ido, g_zhyd);
    // The tables need both the orbitals and the average-level coefficients; as neither changes in
    // the loop, they are made once and left out of the time.
    AVEKRV(Mod_deforbit.norb);
    double etot = 0.0;
    for (auto _ : s) {
        TABKRV();
        RESRDF(0, etot);
    }
}
BENCHMARK(BM_TablesXenon)->Unit(benchmark::kMillisecond);

void BM_StageNeon(benchmark::State& s) {
    level(kNe, 10);
    double etot = 0.0;
    for (auto _ : s) {
        // The order is fixed by the data: the averages and orbitals feed the integral tables, and
        // the results come last. Setting up the level stays outside the time.
        IWFRDF(g_ido, g_zhyd);
        AVEKRV(Mod_deforbit.norb);
        TABKRV();
        RESRDF(0, etot);
    }
}
BENCHMARK(BM_StageNeon)->Unit(benchmark::kMillisecond);

}  // namespace
