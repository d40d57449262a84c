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

bench_prefix_start
bench_configure_win "$build"
cmake --build "$build/win" -j 2 --target registry_scan_bench

bench_prefix_wait
bench_server
# Wine's helper processes start here, detached, so they never hold our output.
setsid wine wineboot </dev/null >>"$BENCH_LOG" 2>&1

echo "== registry scan under Wine"
wine "$build/win/bench/registry_scan_bench.exe"
