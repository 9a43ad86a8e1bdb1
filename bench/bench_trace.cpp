// Routine-name stack and deck scanner speed.
// Goals: a push + pop pair within 50 ns; 10^6 numeric deck fields scanned within 1 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"

namespace {

// Two names go on the stack before timing, so each timed push lands two levels deep. The pop
// passes the name just pushed, which keeps the depth the same from one iteration to the next.
void BM_PushPopPair(benchmark::State& state) {
    krv::reset_trace_state();
    krv::DEBUG_SUBNAM(true, "krvzoq");
    krv::DEBUG_SUBNAM(true, "scfkrv");
    for (auto _ : state) {
        krv::DEBUG_SUBNAM(true, "rkirdf");
        krv::DEBUG_SUBNAM(false, "rkirdf");
        benchmark::ClobberMemory();
    }
    krv::reset_trace_state();
}
BENCHMARK(BM_PushPopPair);

void BM_NameGuardScope(benchmark::State& state) {
    krv::reset_trace_state();
    krv::DEBUG_SUBNAM(true, "scfkrv");
    for (auto _ : state) {
        // The guard's destructor runs at the closing brace of the loop body, after ClobberMemory,
        // so one iteration times both construction and destruction.
        krv::NameGuard guard("slater_integral");
        benchmark::ClobberMemory();
    }
    krv::reset_trace_state();
}
BENCHMARK(BM_NameGuardScope);

constexpr int kFields = 1000000;
constexpr int kFieldsPerRecord = 8;

// Scans a synthetic deck of 10^6 numbers (mixed forms, 8 per record, comment records between).
void BM_ScanNumericFields(benchmark::State& state) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/bench_trace_XXXXXX";
    if (::mkdtemp(templ) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string deck = std::string(templ) + "/deck.f05";
    {
        std::FILE* f = std::fopen(deck.c_str(), "w");
        const char* forms[kFieldsPerRecord] = {"1.25",    "-3.5d-2", "2*0.75", "1/3",
                                               "nz=79",   "6.02e23", "-17",    "0.000125"};
        // 1000000 / 8 gives 125000 data records, and i % 100 == 0 adds 1250 comment records, the
        // first ahead of all data. kFields has to stay a multiple of 8, or the integer division
        // would write fewer fields than the timed loop asks for.
        for (int i = 0; i < kFields / kFieldsPerRecord; ++i) {
            if (i % 100 == 0) std::fputs("# comment record\n", f);
            std::fputs("   ", f);
            for (const char* s : forms) std::fprintf(f, " %s", s);
            std::fputc('\n', f);
        }
        std::fclose(f);
    }
    double sum = 0.0;
    for (auto _ : state) {
        krv::reset_input_buffer();
        if (krv::fio::open(krv::io_units.iin, deck, krv::fio::Status::Old) != 0) {
            // break leaves the timing loop but not the function, so the deck and its directory are
            // still removed below.
            state.SkipWithError("cannot open the deck");
            break;
        }
        for (int i = 0; i < kFields; ++i) {
            double v = 0.0;
            int nrep = 0;
            int at_end = 0;
            krv::REC_NR(v, nrep, 1, at_end);
            sum += v;
        }
        krv::fio::close(krv::io_units.iin);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kFields);
    std::remove(deck.c_str());
    ::rmdir(templ);
}
BENCHMARK(BM_ScanNumericFields)->Unit(benchmark::kMillisecond);

}  // namespace
