// Unformatted record throughput: one wavefunction-file sized run of records.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"

namespace fio = krv::fio;

namespace {

// Times unformatted record output and input on one file of 130 records with 2001 doubles each,
// about 2.08 MB of data. Opening and closing are part of every timed pass. The read benchmark
// writes its file once before the loop, and both remove the file at the end.
constexpr int kRecords = 130;
constexpr std::size_t kPoints = 2001;
constexpr int kUnit = 90;

// An unset or empty TMPDIR falls back to /tmp.
std::string bench_file() {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/bench_fio_" + std::to_string(::getpid());
}

// Goal: well under 20 ms for the whole run of records (open, write, close).
void BM_WriteRun(benchmark::State& state) {
    const std::string name = bench_file();
    std::vector<double> v(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) v[i] = 1.0 / static_cast<double>(i + 1);
    for (auto _ : state) {
        // Replace starts each pass with an empty file, so that the file does not grow from pass to
        // pass.
        fio::open(kUnit, name, fio::Status::Replace, fio::Form::Unformatted);
        for (int r = 0; r < kRecords; ++r) fio::RecordWriter(kUnit).array(v.data(), kPoints).write();
        fio::close(kUnit);
    }
    ::unlink(name.c_str());
    // Counts only the doubles, without any record framing.
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(kPoints * sizeof(double)));
}
BENCHMARK(BM_WriteRun)->Unit(benchmark::kMillisecond);

void BM_ReadRun(benchmark::State& state) {
    const std::string name = bench_file();
    std::vector<double> v(kPoints, 0.5);
    fio::open(kUnit, name, fio::Status::Replace, fio::Form::Unformatted);
    for (int r = 0; r < kRecords; ++r) fio::RecordWriter(kUnit).array(v.data(), kPoints).write();
    fio::close(kUnit);
    for (auto _ : state) {
        fio::open(kUnit, name, fio::Status::Old, fio::Form::Unformatted);
        // The loop below runs until read() returns nonzero, so the number of records is taken from
        // the file and not from kRecords.
        fio::RecordReader rd(kUnit);
        while (rd.read() == 0) rd.array(v.data(), kPoints);
        fio::close(kUnit);
        benchmark::DoNotOptimize(v.data());
    }
    ::unlink(name.c_str());
}
BENCHMARK(BM_ReadRun)->Unit(benchmark::kMillisecond);

}  // namespace
