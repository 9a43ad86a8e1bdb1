// Determinant-phase speed.
// Goals: J^2 matrix and its diagonalisation for the configuration type (2j=7)^4 (2j=5)^3
// (2j=3)^1 at 2M = 0 (502 determinants) within 1 s; RCKVAM on the table path within 20 ns per
// call.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/ck_table.h"
#include "Prg_KWRVZOQ/configurations/determinant_table.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/configurations/jsquare.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_MathTRX/wigner.h"

namespace {

using namespace krv;

// Times the J^2 treatment of one configuration type and single RCKVAM calls, on orbitals entered
// by hand in the global tables. setup_level has to run first because it clears those tables;
// add_orbital then appends an orbital and returns its index, which the benchmarks pass on. It
// derives 2j as 2|kappa| - 1, so kappa = -4 gives 7, and fills the record before the label is made
// from it. In the J^2 benchmark, TABSAM and then DJSQAM work on the same array jmde.
int add_orbital(int n, int l, int kappa) {
    const int k = ++Mod_deforbit.norb;
    jjqnum_rec& r = Mod_deforbit.jjqnum(k);
    r.n = n;
    r.l = l;
    r.kappa = kappa;
    r.jj2 = 2 * std::abs(kappa) - 1;
    SETJJ_LABORB(Mod_deforbit.laborb_jj(k), r);
    return k;
}

// Closes all units before the globals are reset, so that each benchmark starts without files or
// orbitals from the one before.
void setup_level() {
    fio::close_all();
    Mod_TracErr = {};
    Mod_TracErr.track_alloc = 0;
    Mod_deforbit = {};
    Mod_JEigen = {};
    // Listing output is discarded, so that the benchmark leaves no listing file behind.
    fio::open(io_units.iout, "/dev/null", fio::Status::Unknown);
    const std::string scratch = std::filesystem::temp_directory_path().string();
    ::setenv("TMPDIR", scratch.c_str(), 1);
    fio::open(io_units.iscr_ret, "", fio::Status::Scratch, fio::Form::Unformatted);
}

void BM_JSquareOfType(benchmark::State& state) {
    setup_level();
    const int f = add_orbital(4, 3, -4);  // 2j = 7
    const int d = add_orbital(3, 2, -3);  // 2j = 5
    const int p = add_orbital(2, 1, -2);  // 2j = 3
    FArray<int, 1> indorb(3), noc(3), nposc(3);
    const int orbs[] = {f, d, p}, occ[] = {4, 3, 1};
    for (int k = 1; k <= 3; ++k) {
        indorb(k) = orbs[k - 1];
        noc(k) = occ[k - 1];
        // Number of ways to place the particles in the 2j + 1 substates: C(8, 4) = 70, C(6, 3) =
        // 20 and C(4, 1) = 4. Their product is 5600, of which the 502 determinants of the goal
        // have 2M = 0.
        nposc(k) = IFACTO(Mod_deforbit.jjqnum(orbs[k - 1]).jj2 + 1, occ[k - 1]);
    }
    level_state.mjjtot = 0;
    level_state.jjtot = 4;
    const int H = 10;
    // The fixed number of cells is shared among H columns, so a larger H leaves room for fewer
    // determinants.
    const int ndetmax = jmde_cells / H;
    Mod_JEigen.jmde.allocate(ndetmax, H);
    KRVZOQ_ALOC("eigjj_mjx", true, maxmj);
    KRVZOQ_ALOC("eigjj_mjv", true, maxmj);
    for (auto _ : state) {
        // Each pass starts again at the head of the scratch file, so records do not pile up behind
        // those of earlier passes.
        fio::rewind(io_units.iscr_ret);
        TABSAM(Mod_JEigen.jmde, maxmj, ndetmax, H, indorb, noc, nposc, 3, maxmj);
        int nst = 0, ndet_t = 0;
        DJSQAM(Mod_JEigen.jmde, ndetmax, indorb, noc, 3, 8, nst, 1, ndet_t);
        benchmark::DoNotOptimize(nst);
    }
    // Reported so that the timing can be checked against the 502 determinants named in the goal.
    state.counters["ndet"] = Mod_ConfigParam.ndet;
    KRVZOQ_ALOC("eigjj_mjv", false);
    KRVZOQ_ALOC("eigjj_mjx", false);
    fio::close_all();
}
BENCHMARK(BM_JSquareOfType)->Unit(benchmark::kMillisecond);

void BM_RckvamTable(benchmark::State& state) {
    setup_level();
    const int a = add_orbital(3, 2, -3);  // 2j = 5
    const int c = add_orbital(2, 1, 1);   // 2j = 1
    // Runs once both orbitals are entered and before the loop, so its cost stays out of the time
    // per call.
    SCKVAM(2);
    int i = 0;
    double sum = 0.0;
    for (auto _ : state) {
        // i % 6 = 0..5 maps to -5, -3, -1, 1, 3, 5, the six projections of 2j = 5.
        const int ma = (i % 6) * 2 - 5;  // -5 .. 5
        const int mc = (i & 1) ? 1 : -1;
        // Bit 1 of i swaps the two orbitals together with their projections, and bit 0 switches
        // the last argument between 2 and 3. For i = 3 the call is (a, 1, c, 1, 3). The arguments
        // repeat after 12 calls.
        sum += RCKVAM((i & 2) ? a : c, (i & 2) ? ma : mc, (i & 2) ? c : a, (i & 2) ? mc : ma, 2 + (i & 1));
        ++i;
    }
    // Using the sum keeps the compiler from dropping the calls.
    benchmark::DoNotOptimize(sum);
    fio::close_all();
}
BENCHMARK(BM_RckvamTable);

}  // namespace
