#!/usr/bin/env bash
# Builds and runs every test: a Release build with g++ and an AddressSanitizer + UBSan build with
# clang++ 14 (the 1-based arrays bounds-checked), so both compilers build every file; then the
# fuzz smoke run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install_deps.sh"
jobs="$(nproc)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$jobs"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")
san_cxx=g++
command -v clang++-14 >/dev/null && san_cxx=clang++-14
cmake -S "$root" -B "$root/build-asan" -DCMAKE_CXX_COMPILER="$san_cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRV_SANITIZE=ON -DKRV_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs")
if [ -x "$root/scripts/fuzz_smoke.sh" ] || [ -f "$root/scripts/fuzz_smoke.sh" ]; then
  bash "$root/scripts/fuzz_smoke.sh"
fi
