#!/usr/bin/env bash
# Builds the registry scan benchmark and runs it under Wine in a fresh
# prefix, printing its figures: the 32-bit build where this machine runs
# 32-bit code, else the 64-bit one (VANTREL_ARCH=win64 or win32 chooses).
# Leaves no process behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/wine-env.sh
script_start

build="${VANTREL_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
arch="${VANTREL_ARCH:-}"
if [ -z "$arch" ]; then
  if machine_runs_win32; then arch=win32; else arch=win64; echo "== 64-bit build: $NO_WIN32_REASON"; fi
fi
wine_env "$build/bench-run-$arch" "$arch"
trap wine_env_stop EXIT

wine_prefix_start
CURRENT_STEP="building the $arch benchmark"
configure_windows_build "$build/$arch"
cmake --build "$build/$arch" -j 2 --target registry_scan_bench load_check_bench addin_files_bench

wine_prefix_wait
# The main window is timed too, on a private display.
xvfb_start
wine_server_persist
# Wine's helper processes start here, detached, so they never hold our output.
CURRENT_STEP="starting Wine's helper processes"
setsid wine wineboot </dev/null >>"$WINE_ENV_LOG" 2>&1

echo "== registry scan under Wine ($arch build)"
CURRENT_STEP="running the benchmark"
wine "$build/$arch/bench/registry_scan_bench.exe"

echo "== load check under Wine ($arch build)"
CURRENT_STEP="running the load check benchmark"
wine "$build/$arch/bench/load_check_bench.exe"

echo "== add-in files under Wine ($arch build)"
CURRENT_STEP="running the add-in files benchmark"
wine "$build/$arch/bench/addin_files_bench.exe"
