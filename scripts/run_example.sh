#!/usr/bin/env bash
# Builds the program (Release) and runs the bundled example deck in examples/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install_deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DKRV_TESTS=OFF -DKRV_BENCH=OFF >/dev/null
cmake --build "$root/build" --target krvzoq -j"$(nproc)"
cd "$root/examples"
set +e
"$root/build/krvzoq"
status=$?
set -e
echo "exit status: $status"
listing="$(ls -t "$root"/examples/*.f06 2>/dev/null | head -1)"
echo "listing: ${listing:-none written (see $root/examples/atoer.out)}"
exit $status
