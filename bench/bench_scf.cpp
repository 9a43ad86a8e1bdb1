// Speed of the SCF stage of a level from the Thomas-Fermi start with the default steps, on whole
// in-process runs: the time is that of the run less that of the same run stopped after the SCF
// set-up report (iscf = -2), so input, energy expression and starting orbitals are left out;
// the counter "stage_ms" is the whole run less the energy-expression builder.
// Goals: Ne, point nucleus <= 15 ms; Xe, default (Fermi) nucleus <= 45 ms; Ne with the magnetic
// and retardation terms in the SCF <= 3 x the Coulomb-only time; Ne with the B-spline solver on
// every orbital <= 3 s.  Run with OPENBLAS_NUM_THREADS=1: idle BLAS threads inflate nothing in
// the wall time measured here, but they do in the listing's CPU lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <algorithm>

#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"

namespace {

namespace fs = std::filesystem;

double g_builder_s = 0.0;
krv::EnergyExpressionBuilder g_inner = nullptr;

void timed_builder(int npart) {
    const auto t0 = std::chrono::steady_clock::now();
    g_inner(npart);
    g_builder_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One case of the SCF decks: Ne (or the given atom) 1s2 2s2 2p6 with a point nucleus, c as in
// the deck, the Breit option and its answers, per-orbital options.
std::string deck(const std::string& z, const std::string& nucleus, const std::string& configs,
                 const std::string& breit, const std::string& options, const char* mode = "0 1 0 0 :") {
    std::string s = "*bs0 SCF stage benchmark\n";
    for (const std::string& r : {std::string(":"), std::string("n"), z, std::string("krv"),
                                 std::string("y n y y")})
        s += "    " + r + "\n";
    s += breit;
    for (const std::string& r : {std::string("n"), std::string("ener"), std::string("n n :"),
                                 std::string("n"), std::string("n"), nucleus, z})
        s += "    " + r + "\n";
    s += "    given\n    " + configs + "\nend\n";
    for (const char* r : {"0 :", "n", "1", "0 :", mode, "0", "n", "n"}) s += std::string("    ") + r + "\n";
    s += options;
    s += "    n\n    :\n**\n";
    return s;
}

// Wall seconds of one in-process run of the deck and of its energy-expression builder.
std::pair<double, double> one_run(benchmark::State& state, const std::string& text) {
    std::ofstream("bs.f05") << text;
    g_builder_s = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    if (krv::KRVZOQ() != 0) state.SkipWithError("the run failed");
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), g_builder_s};
}

void run(benchmark::State& state, const std::string& full, const std::string& setup_only) {
    const fs::path dir = fs::temp_directory_path() / ("krv_bench_scf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::ofstream("krvzoq.dat") << "    : bs 3600\n";
    g_inner = krv::energy_expression_builder();
    krv::set_energy_expression_builder(&timed_builder);
    double stage = 0.0;
    for (auto _ : state) {
        const auto [t, b] = one_run(state, full);
        const auto [t2, b2] = one_run(state, setup_only);
        state.SetIterationTime(std::max(t - t2, 0.0));
        stage += t - b;
        (void)b2;
    }
    state.counters["stage_ms"] = benchmark::Counter(1e3 * stage / static_cast<double>(state.iterations()));
    krv::set_energy_expression_builder(g_inner);
    fs::current_path(old);
    fs::remove_all(dir);
}

void run(benchmark::State& state, const std::string& z, const std::string& nucleus,
         const std::string& configs, const std::string& breit, const std::string& options) {
    run(state, deck(z, nucleus, configs, breit, options), deck(z, nucleus, configs, breit, options, "-2 1 0 0 :"));
}

const std::string kNeShells = "1s(2) 2s(2) 2p(6) :";
const std::string kXeShells = "1s(2) 2s(2) 2p(6) 3s(2) 3p(6) 3d(10) 4s(2) 4p(6) 4d(10) 5s(2) 5p(6) :";
const std::string kCoulomb = "    neg\n";
const std::string kNoOptions = "    n\n";

void BM_ScfNePoint(benchmark::State& s) { run(s, "10", "y 401 0 :", kNeShells, kCoulomb, kNoOptions); }
void BM_ScfNeFermi(benchmark::State& s) { run(s, "10", "n", kNeShells, kCoulomb, kNoOptions); }
void BM_ScfXeFermi(benchmark::State& s) { run(s, "54", "n", kXeShells, kCoulomb, kNoOptions); }
void BM_ScfXePoint(benchmark::State& s) { run(s, "54", "y 401 0 :", kXeShells, kCoulomb, kNoOptions); }
void BM_ScfNeBreit(benchmark::State& s) {
    run(s, "10", "y 401 0 :", kNeShells, "    ful\n    y\n    y\n", kNoOptions);
}
void BM_ScfNeSpline(benchmark::State& s) {
    run(s, "10", "y 401 0 :", kNeShells, kCoulomb,
        "    y\n    1s 1 5 :\n    2s 1 5 :\n    2p* 1 5 :\n    2p 1 5 :\nend\n");
}

BENCHMARK(BM_ScfNePoint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScfNeFermi)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScfXeFermi)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScfXePoint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScfNeBreit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScfNeSpline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
