#!/usr/bin/env bash
# Builds the registry scan benchmark and runs it under Wine in a fresh
# prefix, printing its figures: the 32-bit build where this machine runs
# 32-bit code, else the 64-bit one (VANTREL_ARCH=win64 or win32 chooses).
# Leaves no process behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/wine-bench.sh
bench_trap_errors

BENCH_STEP="installing the packages (scripts/install-deps.sh)"
bash scripts/install-deps.sh

build="${VANTREL_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
arch="${VANTREL_ARCH:-}"
if [ -z "$arch" ]; then
  if bench_can_run_win32; then arch=win32; else arch=win64; echo "== 64-bit build: $BENCH_WIN32_REASON"; fi
fi
bench_env "$build/bench-run-$arch" "$arch"
trap bench_stop EXIT

bench_prefix_start
BENCH_STEP="building the $arch benchmark"
bench_configure_win "$build/$arch"
cmake --build "$build/$arch" -j 2 --target registry_scan_bench

bench_prefix_wait
# The main window is timed too, on a private display.
bench_display
bench_server
# Wine's helper processes start here, detached, so they never hold our output.
BENCH_STEP="starting Wine's helper processes"
setsid wine wineboot </dev/null >>"$BENCH_LOG" 2>&1

echo "== registry scan under Wine ($arch build)"
BENCH_STEP="running the benchmark"
wine "$build/$arch/bench/registry_scan_bench.exe"
