#!/usr/bin/env bash
# Installs what is missing, builds the program and the tests, and runs every
# test: the logic on the host with sanitizers, the rest under Wine on a
# private Xvfb. Leaves no process behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
build="${VANTREL_BUILD_DIR:-$root/build}"
. scripts/wine-bench.sh
bench_env "$build/bench"
trap bench_stop EXIT

bench_prefix_start
bench_configure_win "$build"
cmake -G Ninja -S . -B "$build/host" -DCMAKE_BUILD_TYPE=Debug -DVANTREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build/win" -j "$jobs"
cmake --build "$build/host" -j "$jobs"

echo "== logic tests on the host (address and undefined-behaviour sanitizers)"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure

bench_prefix_wait
bench_display
bench_server
bench_keeper "$build/win/tests/tools/keeper.exe"

echo "== Windows tests under Wine (display $DISPLAY)"
ctest --test-dir "$build/win" --output-on-failure "$@"
