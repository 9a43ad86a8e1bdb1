// Configuration-list input speed.
// Goals: a given list of 8000 distinct configurations over 40 orbitals, read and checked
// (duplicate check included), within 1 s; canonical order plus jj expansion of 8000 LS
// configurations of 10 s orbitals (8000 jj configurations) within 1 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/cfg_read.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"

namespace {

// Times two stages of configuration-list handling: reading and checking a list given as text, and
// ordering plus jj expansion of an LS list built in memory. The first writes its deck once to a
// temporary file and reopens that file in each pass. The second rebuilds its occupation table with
// the timer paused, so only CAN_CFGLS and SWLSTOJJ count. Both work on the global Mod_CfgList, so
// each pass has to set back the state that the pass before it left.
constexpr int kOrbitals = 40;
constexpr int kConfigurations = 8000;

// Three particles in three different s orbitals among 40: C(40, 3) = 9880 distinct choices.
std::string write_deck() {
    // The process number in the name keeps two simultaneous runs from writing the same deck.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("krv_bench_config_" + std::to_string(::getpid()) +
                                                   ".f05"))
            .string();
    std::ofstream out(path);
    int count = 0;
    // All three loops test count, so reaching 8000 in the innermost one ends the outer ones too.
    // The block i = 1 alone gives C(39, 2) = 741 lines and already names all 40 orbitals.
    for (int i = 1; i <= kOrbitals && count < kConfigurations; ++i)
        for (int j = i + 1; j <= kOrbitals && count < kConfigurations; ++j)
            for (int k = j + 1; k <= kOrbitals && count < kConfigurations; ++k, ++count)
                out << "    " << i << "s(1) " << j << "s(1) " << k << "s(1) :\n";
    out << "end\n";
    return path;
}

void BM_GivenList8000(benchmark::State& state) {
    const std::string path = write_deck();
    for (auto _ : state) {
        // The unit is still connected from the previous pass, so it is closed before the deck is
        // opened again from its first line.
        krv::fio::close(krv::io_units.iin);
        krv::fio::open(krv::io_units.iin, path, krv::fio::Status::Old);
        // Clears buffered input, so that nothing held from the previous pass is taken as the start
        // of this one.
        krv::input_buffer = {};
        krv::Mod_TracErr.nsub = 0;
        krv::state_pair.nbeli = 3;
        auto& cl = krv::Mod_CfgList;
        // The global list outlives a pass, so the array is allocated only when it is not there
        // yet.
        if (!cl.lsqnur.allocated()) cl.lsqnur.allocate(krv::maxorb);
        int n1 = 0, n2 = 0;
        krv::CFGREAD_GIV(cl.laborb_inp, cl.lsqnur, cl.norcfg_st, krv::maxorb, krv::maxncf,
                         cl.norb_inp, n1, n2, 1);
        // The deck has 8000 distinct lines over 40 orbitals; any other count means that the timing
        // belongs to a different list.
        if (n1 != kConfigurations || cl.norb_inp != kOrbitals) state.SkipWithError("wrong list");
        benchmark::DoNotOptimize(n1);
    }
    krv::fio::close(krv::io_units.iin);
    std::remove(path.c_str());
}
BENCHMARK(BM_GivenList8000)->Unit(benchmark::kMillisecond);

// 8000 occupation patterns of 10 s orbitals (each 0, 1 or 2 particles, every orbital used).
void BM_CanonicalAndJj8000(benchmark::State& state) {
    constexpr int norb_ls = 10;
    auto& cl = krv::Mod_CfgList;
    krv::Mod_TracErr.track_alloc = 0;
    krv::run_options.iener = 2;  // no 2J test
    cl.keep_single = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the arrays of the previous pass, so that the two allocations below start from
        // unallocated arrays.
        cl = {};
        cl.lsqnuw.allocate(krv::maxorb);
        cl.norcfr.allocate(krv::maxorb, krv::maxncf);
        for (int i = 1; i <= norb_ls; ++i) {
            cl.lsqnuw(i).n = i;
            cl.lsqnuw(i).l = 0;
            // Right-aligns the number in six columns and adds "s ", giving 8 characters: n = 10
            // becomes four blanks, then "10s ".
            cl.laborb_lev(i) = std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i) + "s ";
        }
        int c = 0;
        // The base-3 digits of code are the occupations, lowest digit first: code 5 = 1*3 + 2 puts
        // 2 particles in orbital 1 and 1 in orbital 2. Starting at 1 leaves out the empty
        // configuration, and codes below 3^10 = 59049 give distinct patterns.
        for (int code = 1; c < kConfigurations; ++code) {
            ++c;
            int v = code;
            for (int i = 1; i <= norb_ls; ++i, v /= 3) cl.norcfr(i, c) = static_cast<int16_t>(v % 3);
        }
        int norb = norb_ls, ncfg = kConfigurations;
        state.ResumeTiming();
        krv::CAN_CFGLS(cl.norcfr, krv::maxorb, norb, ncfg);
        // Expansion works on the same norcfr that the ordering step has just handled, so the two
        // calls cannot be swapped.
        krv::SWLSTOJJ(cl.norcfr, krv::maxorb, norb, ncfg);
        state.PauseTiming();
        // An s orbital has the single value j = 1/2, so each LS configuration gives exactly one jj
        // configuration and the count must stay 8000.
        if (krv::Mod_ConfigParam.nconf != kConfigurations) state.SkipWithError("wrong jj list");
        // Releases the jj arrays outside the timed part, so that the next pass can build them
        // again.
        krv::KRVZOQ_ALOC("jj_cfg", false);
        krv::KRVZOQ_ALOC("norcon", false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CanonicalAndJj8000)->Unit(benchmark::kMillisecond);

}  // namespace
