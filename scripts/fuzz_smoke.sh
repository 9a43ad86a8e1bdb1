#!/usr/bin/env bash
# Fuzz smoke run: builds the libFuzzer targets with clang 14 (AddressSanitizer + UBSan, bounds-
# checked arrays) in build-fuzz, replays the seed corpus and the regression inputs, then fuzzes
# each target for a fixed number of inputs from a fixed seed.  Fails on any crash, sanitizer
# report or timeout.  Crash files and the grown corpus stay in a temporary folder, never in the
# checkout.
#
#   FUZZ_RUNS   inputs per target after the replay (default 20000); FUZZ_RUNS=1000000 for the
#               long run
#   FUZZ_SEED   libFuzzer seed (default 1)
#   FUZZ_JOBS   parallel fuzzing processes per target (default 1: deterministic); with more, each
#               process takes FUZZ_RUNS / FUZZ_JOBS inputs and its own random seed
#   FUZZ_KEEP   a directory to keep the grown corpora and any crash files in (default: removed)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cxx="${FUZZ_CXX:-clang++-14}"
runs="${FUZZ_RUNS:-20000}"
seed="${FUZZ_SEED:-1}"
jobs="${FUZZ_JOBS:-1}"
build="$root/build-fuzz"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz_smoke: $cxx not found (scripts/install_deps.sh installs clang-14)" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DKRV_FUZZ=ON -DKRV_SANITIZE=ON -DKRV_TESTS=OFF -DKRV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_deck --target fuzz_driver -j"$(nproc)"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/krv_fuzz_smoke.XXXXXX")"
cleanup() { if [ -n "${FUZZ_KEEP:-}" ]; then mkdir -p "$FUZZ_KEEP" && cp -r "$tmp"/. "$FUZZ_KEEP"/; fi; rm -rf "$tmp"; }
trap cleanup EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
export KRV_FUZZ_TMP="$tmp/work"
mkdir -p "$KRV_FUZZ_TMP"

# Every file the runs create must stay in the working directories: a stamp before, a search for
# job files afterwards.
stamp="$tmp/stamp"
touch "$stamp"

status=0
for target in deck driver; do
  exe="$build/fuzz_$target"
  seeds="$root/fuzz/corpus/$target"
  regress="$root/fuzz/regressions/$target"
  grown="$tmp/corpus_$target"
  art="$tmp/artifacts_$target"
  mkdir -p "$grown" "$art"
  max_len=4096
  [ "$target" = driver ] && max_len=512
  common=(-dict="$root/fuzz/deck.dict" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096
          -close_fd_mask=1 -artifact_prefix="$art/")

  # Replay: every seed and regression input once.
  replay=()
  for f in "$seeds"/* "$regress"/*; do
    [ -f "$f" ] && [ "$(basename "$f")" != README ] && replay+=("$f")
  done
  echo "fuzz_$target: replaying ${#replay[@]} inputs"
  if ! "$exe" "${common[@]}" -runs=1 "${replay[@]}" >"$tmp/replay_$target.log" 2>&1; then
    echo "fuzz_$target: a corpus or regression input fails:" >&2
    tail -n 40 "$tmp/replay_$target.log" >&2
    status=1
    continue
  fi

  # Fuzzing from the seeds, new inputs into the temporary corpus only.
  echo "fuzz_$target: $runs inputs, seed $seed, $jobs process(es)"
  log="$tmp/fuzz_$target.log"
  if [ "$jobs" -le 1 ]; then
    set +e
    (cd "$tmp" && "$exe" "${common[@]}" -seed="$seed" -runs="$runs" "$grown" "$seeds") >"$log" 2>&1
    rc=$?
    set -e
  else
    set +e
    (cd "$tmp" && "$exe" "${common[@]}" -runs=$(( (runs + jobs - 1) / jobs )) -jobs="$jobs" \
       -workers="$jobs" "$grown" "$seeds") >"$log" 2>&1
    rc=$?
    set -e
    cat "$tmp"/fuzz-*.log >>"$log" 2>/dev/null || true
    rm -f "$tmp"/fuzz-*.log
  fi
  grep -E "^#[0-9]+ +DONE" "$log" | tail -n "$jobs" || true
  if [ $rc -ne 0 ] || ls "$art" | grep -q . ; then
    echo "fuzz_$target: FAILED (exit $rc); report:" >&2
    grep -E "ERROR|SUMMARY|runtime error|Test unit written|Slowest|timeout" "$log" | head -n 20 >&2 || true
    tail -n 60 "$log" >&2
    status=1
  fi
done

# Job files (deck, listing, results, energy-expression and wavefunction files, the first
# listing, implicit fort.<unit> files, scratch files) may appear only inside the working
# directories, which the harness empties after each input.
outside="$( { find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o -newer "$stamp" \
                -type f \( -name '*.f0[5-9]' -o -name '*.f10' -o -name atoer.out -o -name 'fort.*' \
                -o -name 'krvscr*' -o -name '*.tra' -o -name krvzoq.dat \) -print
              find "$tmp" -mindepth 1 -maxdepth 1 ! -name 'corpus_*' ! -name 'artifacts_*' \
                ! -name 'work' ! -name 'stamp' ! -name '*.log' -print
              find "$KRV_FUZZ_TMP" -mindepth 1 -type f -print; } 2>/dev/null)"
if [ -n "$outside" ]; then
  echo "fuzz_smoke: files left outside the inputs' working directories:" >&2
  echo "$outside" >&2
  status=1
fi

[ $status -eq 0 ] && echo "fuzz_smoke: no crash, no sanitizer report"
exit $status
