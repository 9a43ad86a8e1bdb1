// Cost of the formatting layer on the items the listing writes most.
// Goal: every item within 1 us (a listing of 10^5 numbers in well under a second).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"

namespace {

// Times single calls of the number formatters. The real formats share run, which takes the format
// as a callable with fixed width and digits and feeds it the sample values in turn; the integer
// format has its own counting loop. Values are made before timing starts.
std::vector<double> sample_values()
{
    std::vector<double> v;
    double x = 1.234567890123e-7;
    for (int i = 0; i < 64; ++i) {
        v.push_back(i % 3 == 0 ? -x : x);
        // Sixty-three steps of 3.7 carry the magnitude from about 1e-7 to about 8e28, so the F
        // format of width 12 also meets values too wide for its field.
        x *= 3.7;
    }
    return v;
}

template <class Format>
void run(benchmark::State& state, Format format)
{
    const auto values = sample_values();
    std::size_t i = 0;
    for (auto _ : state) {
        auto s = format(values[i++ % values.size()]);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations()));
}

void BM_PD15_7(benchmark::State& state) { run(state, [](double x) { return krv::fmt::PD(x, 15, 7); }); }
void BM_F12_5(benchmark::State& state) { run(state, [](double x) { return krv::fmt::F(x, 12, 5); }); }
void BM_ES20_10(benchmark::State& state) { run(state, [](double x) { return krv::fmt::ES(x, 20, 10); }); }
void BM_ListReal8(benchmark::State& state) { run(state, [](double x) { return krv::fmt::ld(x); }); }
void BM_I5(benchmark::State& state)
{
    int n = 0;
    // The remainder keeps n within 0..99999, which always fits five columns.
    for (auto _ : state) {
        auto s = krv::fmt::I(n++ % 100000, 5);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_PD15_7);
BENCHMARK(BM_F12_5);
BENCHMARK(BM_ES20_10);
BENCHMARK(BM_ListReal8);
BENCHMARK(BM_I5);
