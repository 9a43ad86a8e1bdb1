#!/usr/bin/env bash
# Fuzz smoke run: builds the libFuzzer targets with clang 14 (AddressSanitizer + UBSan, bounds-
# checked arrays) in build-fuzz, replays the seed corpus and the regression inputs, then fuzzes
# each target for a fixed number of inputs (fuzz_scf, which runs much further per input, for a
# tenth of them).  Deterministic: the inputs of a target are shared
# among FUZZ_JOBS processes, process k starting from seed FUZZ_SEED + k - 1 with its own copy of
# the seeds.  Fails on any crash, sanitizer report, timeout or input slower than 2 s, and when a
# job file appears outside the inputs' working directories.  Crash files and the grown corpora
# stay in a temporary folder, never in the checkout.
#
#   FUZZ_RUNS   inputs per target after the replay (default 20000); FUZZ_RUNS=1000000 for the
#               long run
#   FUZZ_RUNS_SCF  inputs of fuzz_scf (default FUZZ_RUNS / 10)
#   FUZZ_SEED   seed of the first process (default 1)
#   FUZZ_JOBS   processes per target (default: half the processors, at most 8)
#   FUZZ_KEEP   a directory to copy the grown corpora, logs and any crash files to
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cxx="${FUZZ_CXX:-clang++-14}"
runs="${FUZZ_RUNS:-20000}"
runs_scf="${FUZZ_RUNS_SCF:-$(( runs / 10 ))}"
[ "$runs_scf" -lt 1 ] && runs_scf=1
seed="${FUZZ_SEED:-1}"
ncpu="$(nproc)"
default_jobs=$(( ncpu / 2 ))
[ "$default_jobs" -lt 1 ] && default_jobs=1
[ "$default_jobs" -gt 8 ] && default_jobs=8
jobs="${FUZZ_JOBS:-$default_jobs}"
build="$root/build-fuzz"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz_smoke: $cxx not found (scripts/install_deps.sh installs clang-14)" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DKRV_FUZZ=ON -DKRV_SANITIZE=ON -DKRV_TESTS=OFF -DKRV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_deck --target fuzz_driver --target fuzz_scf -j"$ncpu"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/krv_fuzz_smoke.XXXXXX")"
cleanup() {
  if [ -n "${FUZZ_KEEP:-}" ]; then mkdir -p "$FUZZ_KEEP" && cp -r "$tmp"/. "$FUZZ_KEEP"/; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:quarantine_size_mb=16}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export KRV_FUZZ_TMP="$tmp/work"
mkdir -p "$KRV_FUZZ_TMP"
stamp="$tmp/stamp"
touch "$stamp"

max_len() { if [ "$1" = driver ]; then echo 512; else echo 4096; fi; }
common() {
  # An input slower than 2 s (about fifty times the usual under the sanitizers) is written out
  # as a slow unit and fails the run like a crash; 10 s is a hang.  No timed corpus reloads: the
  # same seed then gives the same inputs.
  echo -dict="$root/fuzz/deck.dict" -max_len="$(max_len "$1")" -timeout=10 -report_slow_units=2 \
       -rss_limit_mb=4096 -reload=0 \
       -close_fd_mask=1 -artifact_prefix="$tmp/artifacts_$1/" -print_final_stats=1
}

status=0
# Replay: every seed and regression input once.
for target in deck driver scf; do
  mkdir -p "$tmp/artifacts_$target"
  replay=()
  for f in "$root/fuzz/corpus/$target"/* "$root/fuzz/regressions/$target"/*; do
    [ -f "$f" ] && replay+=("$f")
  done
  echo "fuzz_$target: replaying ${#replay[@]} inputs"
  # shellcheck disable=SC2046
  if ! "$build/fuzz_$target" $(common "$target") -runs=1 "${replay[@]}" \
       >"$tmp/replay_$target.log" 2>&1; then
    echo "fuzz_$target: a corpus or regression input fails:" >&2
    tail -n 40 "$tmp/replay_$target.log" >&2
    status=1
  fi
done
[ $status -ne 0 ] && exit $status

# Fuzzing: every target, FUZZ_JOBS processes each, new inputs into temporary corpora only.
echo "fuzzing: $runs inputs per target ($runs_scf for fuzz_scf) in $jobs process(es) each," \
     "seeds $seed..$(( seed + jobs - 1 ))"
pids=()
names=()
for target in deck driver scf; do
  n="$runs"
  [ "$target" = scf ] && n="$runs_scf"
  per_job=$(( (n + jobs - 1) / jobs ))
  for k in $(seq 1 "$jobs"); do
    grown="$tmp/corpus_${target}_$k"
    mkdir -p "$grown"
    cp "$root/fuzz/corpus/$target"/* "$grown"/
    # shellcheck disable=SC2046
    (cd "$tmp" && exec "$build/fuzz_$target" $(common "$target") -seed=$(( seed + k - 1 )) \
       -runs="$per_job" "$grown") >"$tmp/fuzz_${target}_$k.log" 2>&1 &
    pids+=($!)
    names+=("${target}_$k")
  done
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    log="$tmp/fuzz_${names[$i]}.log"
    echo "fuzz_${names[$i]}: FAILED; report:" >&2
    grep -E "ERROR|SUMMARY|runtime error|Test unit written|timeout" "$log" | head -n 20 >&2 || true
    tail -n 60 "$log" >&2
    status=1
  fi
done
for target in deck driver scf; do
  logs=("$tmp"/fuzz_"${target}"_*.log)
  stat() { { grep -hE "^stat::$1:" "${logs[@]}" || true; } | awk '{print $2}'; }
  execs="$(stat number_of_executed_units | awk '{s += $1} END {print s + 0}')"
  rate="$(stat average_exec_per_sec | awk '{s += $1} END {print s + 0}')"
  slowest="$(stat slowest_unit_time_sec | sort -n | tail -n 1)"
  cov="$({ grep -hE '^#[0-9]+[[:space:]]+DONE' "${logs[@]}" || true; } \
         | sed -E 's/.*cov: ([0-9]+).*/\1/' | sort -n | tail -n 1)"
  echo "fuzz_$target: $execs inputs run, $rate inputs/s together, slowest input ${slowest:-?} s," \
       "coverage ${cov:-?} (largest of the processes)"
  if ls "$tmp/artifacts_$target" | grep -q .; then
    echo "fuzz_$target: crash files written: $(ls "$tmp/artifacts_$target")" >&2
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
                ! -name work ! -name stamp ! -name '*.log' -print
              find "$KRV_FUZZ_TMP" -mindepth 1 -type f -print; } 2>/dev/null)"
if [ -n "$outside" ]; then
  echo "fuzz_smoke: files left outside the inputs' working directories:" >&2
  echo "$outside" >&2
  status=1
fi

[ $status -eq 0 ] && echo "fuzz_smoke: no crash, no sanitizer report, no timeout"
exit $status
