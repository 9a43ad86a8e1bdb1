// Speed of the angular-momentum symbols and of the symmetric eigen-solver.
// Goals: CWIG3J <= 0.5 us and CWIG6J <= 1 us per call (doubled arguments <= 20, table built);
// EGVQRM on a random symmetric 500 x 500 matrix <= 1 s.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Prg_MathTRX/egvqrm.h"
#include "Prg_MathTRX/wigner.h"

namespace {

// Times the 3j and 6j symbols and the symmetric eigen-solver. For the symbols, a list of allowed
// argument sets with doubled values up to 20 is built before timing, and the loop walks through it
// cyclically, so the result is an average over many sets and not the cost of an early return. The
// solver gets the same random matrix in each pass.
struct Args3 {
    int j1, j2, j3, m1, m2;
};
// Members are in the argument order of CWIG6J, a b c for the upper row and d e f for the lower.
struct Args6 {
    int a, b, c, d, e, f;
};

// Steps of 2 in j3, m1 and m2 keep the parity that doubled values need. For j1 = j2 = 1, j3 = 0
// leaves two pairs with m3 = 0 and j3 = 2 leaves all four, six sets together.
std::vector<Args3> allowed_3j() {
    std::vector<Args3> v;
    for (int j1 = 0; j1 <= 20; ++j1)
        for (int j2 = 0; j2 <= 20; ++j2)
            for (int j3 = (j1 > j2 ? j1 - j2 : j2 - j1); j3 <= j1 + j2 && j3 <= 20; j3 += 2)
                for (int m1 = -j1; m1 <= j1; m1 += 2)
                    for (int m2 = -j2; m2 <= j2; m2 += 2) {
                        const int m3 = -m1 - m2;
                        if (m3 >= -j3 && m3 <= j3) v.push_back({j1, j2, j3, m1, m2});
                    }
    return v;
}

std::vector<Args6> allowed_6j() {
    // Triangle rule for doubled values: the sum must be even and r must lie in |p - q|..p + q. (1,
    // 1, 2) passes, while (1, 1, 1) fails with the odd sum 3.
    auto tri = [](int p, int q, int r) { return (p + q + r) % 2 == 0 && r >= (p > q ? p - q : q - p) && r <= p + q; };
    std::vector<Args6> v;
    for (int a = 0; a <= 20; a += 1)
        for (int b = 0; b <= 20; b += 1)
            for (int c = 0; c <= 20; ++c) {
                if (!tri(a, b, c)) continue;
                // Steps of 3 shorten the list and still take in both even and odd values.
                for (int d = 0; d <= 20; d += 3)
                    for (int e = 0; e <= 20; e += 3)
                        for (int f = 0; f <= 20; ++f)
                            if (tri(a, e, f) && tri(d, b, f) && tri(d, e, c)) v.push_back({a, b, c, d, e, f});
            }
    return v;
}

void BM_CWIG3J(benchmark::State& state) {
    const std::vector<Args3> args = allowed_3j();
    // Builds the ln k! table up to at least 101 before timing. With arguments up to 20, Racah's
    // formula needs at most 31! here and 41! for the 6j symbol, so the table does not grow inside
    // the loop.
    krv::CWIGNJ_INI(0);
    std::size_t i = 0;
    for (auto _ : state) {
        const Args3& a = args[i];
        benchmark::DoNotOptimize(krv::CWIG3J(a.j1, a.j2, a.j3, a.m1, a.m2, 2));
        if (++i == args.size()) i = 0;
    }
}
BENCHMARK(BM_CWIG3J);

void BM_CWIG6J(benchmark::State& state) {
    const std::vector<Args6> args = allowed_6j();
    krv::CWIGNJ_INI(0);
    std::size_t i = 0;
    for (auto _ : state) {
        const Args6& a = args[i];
        benchmark::DoNotOptimize(krv::CWIG6J(a.a, a.b, a.c, a.d, a.e, a.f, 2));
        if (++i == args.size()) i = 0;
    }
}
BENCHMARK(BM_CWIG6J);

void BM_EGVQRM(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The fixed seed gives the same matrix in every run, which keeps timings comparable.
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a0(static_cast<std::size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) a0[i + j * n] = a0[j + i * n] = u(gen);
    std::vector<double> a, e(n);
    for (auto _ : state) {
        // The solver receives writable storage, so each pass starts from a fresh copy. The copy is
        // timed too, 2 MB for n = 500.
        a = a0;
        int ierr = 0;
        krv::EGVQRM(a.data(), e.data(), n, n, ierr, 1);
        benchmark::DoNotOptimize(e.data());
    }
}
BENCHMARK(BM_EGVQRM)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
