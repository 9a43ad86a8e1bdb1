// Energy-expression builder speed, on the levels of whole in-process runs (only the builder, or
// the state-file writer, is timed).
// Goals: C 2s2 2p2 singles and doubles up to 4f (264 CSFs, 2652 determinants) within 2 s with
// ENERAM_DET and with ENERAM; up to 3d (67 CSFs, 480 determinants) within 0.2 s; the Ne closed
// shell within 1 ms; KEEPAM of the 4f level within 10 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/cofang_build.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "tests/run/energy_decks.h"

namespace {

namespace fs = std::filesystem;
using namespace krv::test::edeck;

double g_builder_s = 0.0, g_keepam_s = 0.0;
krv::EnergyExpressionBuilder g_inner = nullptr;
constexpr int kKeepUnit = 90;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Times the builder and, on the level it built, KEEPAM on a scratch unit of its own.
void timed_builder(int npart) {
    auto t0 = std::chrono::steady_clock::now();
    g_inner(npart);
    g_builder_s += seconds_since(t0);
    krv::fio::open(kKeepUnit, "", krv::fio::Status::Scratch, krv::fio::Form::Unformatted);
    t0 = std::chrono::steady_clock::now();
    krv::KEEPAM(kKeepUnit);
    g_keepam_s += seconds_since(t0);
    krv::fio::close(kKeepUnit);
}

void run_deck(benchmark::State& state, const std::string& deck, krv::EnergyExpressionBuilder builder, bool keepam) {
    const fs::path dir = fs::temp_directory_path() / ("krv_bench_ee_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::ofstream("krvzoq.dat") << "    : bb 3600\n";
    std::ofstream("bb.f05") << deck;
    g_inner = builder;
    krv::set_energy_expression_builder(&timed_builder);
    for (auto _ : state) {
        g_builder_s = g_keepam_s = 0.0;
        if (krv::KRVZOQ() != 0) state.SkipWithError("the run failed");
        state.SetIterationTime(keepam ? g_keepam_s : g_builder_s);
    }
    const krv::cofang_build_t& cb = krv::cofang_build;
    state.counters["nsum_coul"] = cb.nsum_coul;
    state.counters["nsum_oei"] = cb.nsum_oei;
    state.counters["ntot_coul"] = cb.ntot_coul;
    state.counters["maxdet"] = cb.maxdet_level;
    krv::install_energy_expression_stage();
    fs::current_path(old);
    fs::remove_all(dir);
}

const std::string kNe = [] {
    std::string s;
    for (const DeckCase& c : e1_cases())
        if (c.tag == "ne0") s = one_case(c, "y n n y", false);
    return s + "**\n";
}();

void BM_SinglesDoubles4f_DET(benchmark::State& s) { run_deck(s, deck_e4("y n n y"), &krv::ENERAM_DET, false); }
void BM_SinglesDoubles4f_ENERAM(benchmark::State& s) { run_deck(s, deck_e4("y n n y"), &krv::ENERAM, false); }
void BM_SinglesDoubles3d_DET(benchmark::State& s) { run_deck(s, deck_e4("y n n y", "3d"), &krv::ENERAM_DET, false); }
void BM_SinglesDoubles3d_ENERAM(benchmark::State& s) { run_deck(s, deck_e4("y n n y", "3d"), &krv::ENERAM, false); }
void BM_NeonClosedShell_DET(benchmark::State& s) { run_deck(s, kNe, &krv::ENERAM_DET, false); }
void BM_Keepam4f(benchmark::State& s) { run_deck(s, deck_e4("y n n y"), &krv::ENERAM_DET, true); }

BENCHMARK(BM_SinglesDoubles4f_DET)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SinglesDoubles4f_ENERAM)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SinglesDoubles3d_DET)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SinglesDoubles3d_ENERAM)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NeonClosedShell_DET)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_Keepam4f)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
