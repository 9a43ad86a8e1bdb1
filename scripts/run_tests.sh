#!/usr/bin/env bash
# Builds and runs every test: a Release build with g++ and an AddressSanitizer + UBSan build with
# clang++ 14 (the 1-based arrays bounds-checked, libstdc++ assertions on), so both compilers
# build every file; then the fuzz smoke run.  Every option the builds need is set here, so a
# build folder configured otherwise (scripts/run_example.sh turns the tests off in build/) is
# reconfigured; a build without tests is an error, not a pass.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install_deps.sh"
jobs="$(nproc)"
if ! command -v clang++-14 >/dev/null; then
  echo "run_tests.sh: clang++-14 is not installed (package clang-14); the sanitizer build needs it" >&2
  exit 1
fi
summary=()
run_ctest() {  # folder, label, extra environment
  local dir="$1" label="$2" log
  log="$(mktemp)"
  set +e
  (cd "$dir" && env "${@:3}" ctest --output-on-failure --no-tests=error -j"$jobs") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  summary+=("$label: $(grep -E 'tests passed|tests failed' "$log" | tail -1)")
  rm -f "$log"
  return "$rc"
}
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DKRV_TESTS=ON -DKRV_BENCH=ON \
  -DKRV_SANITIZE=OFF -DKRV_BOUNDS_CHECK=OFF -DKRV_FUZZ=OFF >/dev/null
cmake --build "$root/build" -j"$jobs"
run_ctest "$root/build" "Release (g++)"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRV_TESTS=ON -DKRV_SANITIZE=ON -DKRV_BENCH=OFF \
  -DKRV_FUZZ=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
run_ctest "$root/build-asan" "Sanitizer (clang++-14)" ASAN_OPTIONS=detect_leaks=0
bash "$root/scripts/fuzz_smoke.sh"
printf '%s\n' "${summary[@]}"
