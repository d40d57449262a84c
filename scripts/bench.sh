#!/usr/bin/env bash
# Builds the registry scan benchmark and runs it under Wine in a fresh
# prefix, printing its figures. Leaves no process behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

build="${VANTREL_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
. scripts/wine-bench.sh
bench_env "$build/bench-run"
trap bench_stop EXIT

# The prefix boots while the benchmark compiles.
( bench_prefix ) &
prefix_pid=$!

cmake -G Ninja -S . -B "$build/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/win" -j 2 --target registry_scan_bench

wait "$prefix_pid"
bench_server
# Wine's helper processes start here, detached, so they never hold our output.
setsid wine wineboot </dev/null >>"$BENCH_LOG" 2>&1

echo "== registry scan under Wine"
wine "$build/win/bench/registry_scan_bench.exe"
