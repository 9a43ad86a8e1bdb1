// Speed of one fuzz input through the harness (working directory, driver file and deck written,
// start-up, both case input blocks with the nucleus and its grid, files removed), in the normal
// build without coverage instrumentation or sanitizers.
// Goal: at least 500 inputs per second on one core for the example case, as deck and as driver
// file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "fuzz/harness.h"

namespace {

void run(benchmark::State& state, krv::fuzz::Feed feed, std::string_view input) {
    krv::fuzz::Harness h;
    for (auto _ : state) {
        const int status =
            h.run(feed, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations());
}

// The example's first case as the deck (the whole input path).
void BM_FuzzInputDeck(benchmark::State& state) {
    run(state, krv::fuzz::Feed::Deck, krv::fuzz::kFixedDeck);
}
BENCHMARK(BM_FuzzInputDeck)->Unit(benchmark::kMillisecond);

// The example driver file with the fixed deck.
void BM_FuzzInputDriver(benchmark::State& state) {
    run(state, krv::fuzz::Feed::Driver, krv::fuzz::kFixedDriver);
}
BENCHMARK(BM_FuzzInputDriver)->Unit(benchmark::kMillisecond);

// A deck refused on its first record: the fixed cost of start-up and files.
void BM_FuzzInputRefusedDeck(benchmark::State& state) {
    run(state, krv::fuzz::Feed::Deck, "*t01 x\n    :\n    q\n**\n");
}
BENCHMARK(BM_FuzzInputRefusedDeck)->Unit(benchmark::kMillisecond);

}  // namespace
