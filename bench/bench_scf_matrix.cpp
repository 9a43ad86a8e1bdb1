// Speed goals of the SCF's energy-expression routines: HDIDIA (build and diagonalisation) for a
// synthetic level of 1000 CSFs <= 2 s; AVEKRV for 130 orbitals and 2000 CSFs <= 0.2 s; INKWRV
// on the energy-expression file of the 264-CSF carbon level (singles and doubles of 2s2 2p2 up
// to 4f) <= 0.5 s formatted and <= 0.05 s unformatted; one HDIKRV call with AVEKRV for the
// one-CSF Ne ground level (icmul -1) <= 0.1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/hamiltonian.h"
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/run/energy_file_check.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/scf/drizoq.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "tests/run/energy_decks.h"

namespace {

using namespace krv;

// The listing goes to a scratch file.
void quiet_listing() {
    // Open units are closed before io_units is reset, so that the closing still applies to the
    // units in use. The new listing unit is opened last, with the number that the reset has put in
    // place.
    fio::close_all();
    io_units = {};
    reset_trace_state();
    fio::open(io_units.iout, "", fio::Status::Scratch);
    Mod_TracErr.track_alloc = 0;
}

// Derives the angular quantum numbers from kappa: kappa = -2 gives l = 1 and jj2 = 3 (p3/2), kappa
// = 1 gives l = 1 and jj2 = 1 (p1/2). The label is kept eight characters wide by using the last
// digit of i, so orbitals 1 and 11 share one label; code that looks orbitals up by label can't
// tell them apart.
void orbital(int i, int n, int kappa) {
    jjqnum_rec& q = Mod_deforbit.jjqnum(i);
    q.n = n;
    q.kappa = kappa;
    q.l = kappa < 0 ? -kappa - 1 : kappa;
    q.jj2 = 2 * std::abs(kappa) - 1;
    q.spin = 1;
    q.kind = 0;
    Mod_deforbit.laborb_jj(i) = "      " + std::to_string(i % 10) + "x";
}

// The level's orbitals and CSFs with pseudo-random occupations (at most 2|kappa| each).
void level(int norb, int nconf, const int* kappas, int nk) {
    reset_modules();
    Mod_deforbit.norb = norb;
    Mod_ConfigParam.nconf = nconf;
    // kappa runs through the list while n rises by one after each full round: with nk = 3,
    // orbitals 1 to 3 get n = 1 and orbitals 4 to 6 get n = 2.
    for (int i = 1; i <= norb; ++i) orbital(i, 1 + (i - 1) / nk, kappas[(i - 1) % nk]);
    Mod_CfgList.norcon.allocate(norb, nconf);
    Mod_CfgList.avoid_cfg.allocate(nconf);
    Mod_CfgList.avoid_cfg.fill(0);
    // A fixed seed gives the same occupations in each run, which keeps timings comparable. The
    // unsigned arithmetic wraps modulo 2^32 by definition, and the shift and mask leave values
    // from 0 to 32767.
    unsigned seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int c = 1; c <= nconf; ++c)
        for (int o = 1; o <= norb; ++o) {
            // The capacity 2|kappa| equals 2j + 1. The first four orbitals are full in each CSF; a
            // later one is drawn with a chance of about 1 in 8 and may still get zero. For a
            // capacity of 4 about one entry in ten is non-zero, so the matrix is sparse and the
            // electron number differs between CSFs.
            const int cap = 2 * std::abs(Mod_deforbit.jjqnum(o).kappa);
            Mod_CfgList.norcon(o, c) = static_cast<int16_t>(o <= 4 ? cap : (rnd() % 8 == 0 ? rnd() % (cap + 1) : 0));
        }
    level_state.cw.allocate(nconf);
    // Equal weights whose squares add up to one: 1000 CSFs give 0.0316 each, with square 0.001.
    for (int c = 1; c <= nconf; ++c) level_state.cw(c) = 1.0 / std::sqrt(static_cast<double>(nconf));
    // The orbital store has to exist before the loop below writes the mean occupations into it.
    // Each is the sum of cw^2 times the occupation, so the four full orbitals get their capacity,
    // up to rounding.
    KRVZOQ_ALOC("wfpq", true, norb, grid_param.npts);
    for (int o = 1; o <= norb; ++o) {
        double s = 0.0;
        for (int c = 1; c <= nconf; ++c) s += level_state.cw(c) * level_state.cw(c) * Mod_CfgList.norcon(o, c);
        Mod_OrbStore.wfpq(o).occup = s;
    }
    Mod_ScfState.iorb_flag.allocate(norb);
    Mod_ScfState.iorb_flag.fill(1);
    Mod_ScfState.lagcode.allocate(norb, norb);
    Mod_ScfState.lagcode.fill(-2);
    AVEKRV_ALOC(true);
}

// Orbitals of the bare nucleus of charge z (velocity of light 1000 times faster).
void bare_orbitals(int z) {
    // level() must have run before, since the number of orbitals, their quantum numbers and the
    // store wfpq are taken from it. The work arrays are allocated here first; the first radius and
    // the step parameters then have to be set before MESH_BUILD uses them.
    KRVZOQ_ALOCW(grid_param.npts, false);
    grid_param.hmesh = 0.05;
    grid_param.bmesh = 0.1;
    grid_param.maxuse = grid_param.npts;
    Mod_RadMesh.r(1) = 0.01 / z;
    MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, grid_param.hmesh, grid_param.bmesh, grid_param.tmesh);
    nucleus_param.nz = z;
    nucleus_param.znuc = z;
    nucleus_param.nuc = 1;
    nucleus_param.redm_el = 1.0;
    NUCPOT_BLD(z);
    // With this small alpha and z = 10, (alpha z)^2 is about 5.3e-9. The orbitals are then
    // practically non-relativistic, gam is almost |kappa|, and the starting energy -z^2/2n^2 used
    // below is very close to the solution.
    solver_state.alpha = 0.007297352567899266 / 1000.0;
    solver_state.zsolv = z;
    solver_state.tol_e = 1e-12;
    const double a = solver_state.alpha;
    // The potential on the grid and its series at the origin are scaled by the same alpha; they
    // must describe one potential, or the start of the outward solution would not fit the grid
    // values.
    for (int t = 1; t <= grid_param.npts; ++t) Mod_RadMesh.v(t) = a * Mod_RadMesh.vnuc(t);
    for (int k = 1; k <= nser; ++k) origin_series.ser_v(k) = a * nucleus_param.ser_vnuc(k);
    for (int i = 1; i <= Mod_deforbit.norb; ++i) {
        const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
        const double gam = std::sqrt(q.kappa * q.kappa - a * z * a * z);
        // Start value, for example -50 for n = 1 and -12.5 for n = 2 with z = 10. SDI1BH takes it
        // by name, as it does np, the number of points then handed to STWRDF.
        double en = -0.5 * z * z / (q.n * q.n);
        int np = 0;
        SDI1BH(q.n, q.kappa, 0, en, gam, np);
        // The solution sits in the shared work arrays p and q, so it is stored as orbital i before
        // the next solve overwrites them.
        STWRDF(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, np, np, i, i);
        Mod_OrbStore.wfpq(i).gam = gam;
    }
}

void BM_Hdidia1000(benchmark::State& st) {
    quiet_listing();
    const int kappas[] = {-1, 1, -2};
    const int nconf = 1000;
    level(6, nconf, kappas, 3);
    bare_orbitals(10);
    // R^k entries between neighbouring CSFs, runs of four with one integral.
    const int nr = 4000;
    Mod_CofAng.cofcoul.allocate(nr);
    Mod_CofAng.cofcoul_plain.allocate(nr);
    for (int e = 1; e <= nr; ++e) {
        cofcoul_rec& r = Mod_CofAng.cofcoul(e);
        r.coef = 0.01 * ((e % 7) - 3);
        // As 37 and 1000 have no common factor, the 4000 entries use each CSF exactly four times
        // as icsf. The partner lies one to five places higher, cut off at nconf, so jcsf is not
        // below icsf; e = 27 gives icsf = jcsf = 1000, a diagonal entry.
        r.icsf = static_cast<int16_t>(1 + (e * 37) % nconf);
        r.jcsf = static_cast<int16_t>(std::min(nconf, r.icsf + 1 + e % 5));
        r.k = 0;
        r.o1 = 1;
        // The integer division holds o2 constant over four successive entries: e = 4 to 7 give o2
        // = 2, e = 8 to 11 give o2 = 3. The very first run has three entries, since e starts at 1.
        r.o2 = static_cast<int16_t>(1 + (e / 4) % 3);
        r.o3 = 1;
        r.o4 = 4;
        Mod_CofAng.cofcoul_plain(e) = r.coef;
    }
    cofang_counts = {};
    // These counts have to equal the number of entries filled above, because the arrays hold no
    // more than nr elements.
    cofang_counts.nb_rk = cofang_counts.nb_twoel = cofang_counts.nbint = nr;
    KRVZOQ_ALOC("hh", true, nconf, nconf);
    for (auto _ : st) {
        // The matrix is cleared in each pass so that no elements of the previous one remain.
        // Clearing its million elements is part of the measured time.
        Mod_JEigen.hh.fill(0.0);
        int isel = 0;
        HDIDIA(false, 0, 1.0, 1.0, false, false, isel);
        benchmark::DoNotOptimize(isel);
    }
}
BENCHMARK(BM_Hdidia1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Avekrv130x2000(benchmark::State& st) {
    quiet_listing();
    const int kappas[] = {-1, 1, -2, 2, -3, 3, -4};
    level(130, 2000, kappas, 7);
    for (auto _ : st) {
        // Restores the codes set by level(), so that each AVEKRV call meets the same input; the
        // 16900 assignments are timed too.
        Mod_ScfState.lagcode.fill(-2);
        AVEKRV(130);
        benchmark::DoNotOptimize(Mod_CofAng.afgk.data());
    }
}
BENCHMARK(BM_Avekrv130x2000)->Unit(benchmark::kMillisecond);

void BM_HdikrvNeon(benchmark::State& st) {
    quiet_listing();
    const int kappas[] = {-1, -1, 1, -2};
    level(4, 1, kappas, 4);
    // With four kappas in the list, level() gives n = 1 to all four orbitals; this turns them into
    // 1s, 2s, 2p1/2 and 2p3/2.
    for (int i = 1; i <= 4; ++i) Mod_deforbit.jjqnum(i).n = i == 1 ? 1 : 2;
    Mod_CfgList.norcon(1, 1) = 2;
    Mod_CfgList.norcon(2, 1) = 2;
    Mod_CfgList.norcon(3, 1) = 2;
    Mod_CfgList.norcon(4, 1) = 4;
    level_state.cw(1) = 1.0;
    run_options.lsj_wanted = false;
    Mod_ScfState.cfread.allocate(1);
    scf_control.icmul = -1;
    scf_control.iscf = 1;
    int istep = 0;
    for (auto _ : st) {
        HDIKRV(0.0, 0.0, 0, istep, 20, 1);
        // The step number is 0 in the first pass and then cycles from 1 to 18 (18 is followed by
        // 1), so it stays below the 20 passed to HDIKRV however many passes are made.
        istep = 1 + istep % 18;
    }
}
BENCHMARK(BM_HdikrvNeon)->Unit(benchmark::kMicrosecond);

// INKWRV inside a whole run: the SCF stage's iteration step reads the level's file again and
// again (from its totals record).
benchmark::State* g_state = nullptr;
// Runs the whole benchmark loop from inside KRVZOQ, where the level's modules and file are set up.
// The hook takes just an int, so the state arrives through g_state. The file is positioned again
// before each INKWRV, which would otherwise go on from where the last read ended.
void read_again(int) {
    for (auto _ : *g_state) {
        read_back_energy_file(true, run_options.lunform);
        double thr = 0.0, fac = 0.0;
        INKWRV(thr, fac, 0, true);
    }
    g_state->counters["entries"] = cofang_counts.nbint;
}

void inkwrv_e4(benchmark::State& st, const std::string& files) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bench_inkwrv_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path here = fs::current_path();
    std::string deck = test::edeck::deck_e4(files);
    const std::string no_iter = "    -2 1 0 0 :", one_step = "    -1 1 0 0 :";
    // Replaces the mode that stops after the set-up by one that reaches the iteration step, where
    // read_again is hooked in. The text must occur in the deck: if find fails, replace throws
    // std::out_of_range.
    deck.replace(deck.find(no_iter), no_iter.size(), one_step);
    // Both files are complete before KRVZOQ opens them, because each temporary stream closes at
    // the end of its statement.
    std::ofstream(dir / "krvzoq.dat") << "    : e4 3600\n";
    std::ofstream(dir / "e4.f05") << deck;
    fs::current_path(dir);
    g_state = &st;
    set_scf_iteration(&read_again);
    KRVZOQ();
    // The hook is removed before st goes out of use, and the working directory is left before it
    // is deleted.
    set_scf_iteration(nullptr);
    fs::current_path(here);
    fs::remove_all(dir);
}
// The two cases differ in the third answer alone, which selects the formatted or the unformatted
// energy-expression file.
void BM_InkwrvE4Formatted(benchmark::State& st) { inkwrv_e4(st, "y y n y"); }
void BM_InkwrvE4Unformatted(benchmark::State& st) { inkwrv_e4(st, "y y y y"); }
BENCHMARK(BM_InkwrvE4Formatted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InkwrvE4Unformatted)->Unit(benchmark::kMillisecond);

}  // namespace
