#!/usr/bin/env bash
# Installs what is missing, builds the programs and the tests, and runs every
# test: the logic on the host with sanitizers, then the Windows suite as the
# 64-bit build under 64-bit Wine and, where this machine runs 32-bit code,
# as the 32-bit build under 32-bit Wine, each on a private Xvfb. Leaves no
# process behind. Arguments go to the Windows CTest runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/wine-bench.sh
bench_trap_errors

BENCH_STEP="installing the packages (scripts/install-deps.sh)"
bash scripts/install-deps.sh

jobs=$(nproc)
build="${VANTREL_BUILD_DIR:-$root/build}"

BENCH_STEP="building the logic tests on the host"
cmake -G Ninja -S . -B "$build/host" -DCMAKE_BUILD_TYPE=Debug -DVANTREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build/host" -j "$jobs"
echo "== logic tests on the host (address and undefined-behaviour sanitizers)"
BENCH_STEP="running the logic tests on the host"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure

# One bitness: its prefix boots while its tree builds.
windows_suite() {
  local arch=$1
  shift
  bench_env "$build/bench-$arch" "$arch"
  trap bench_stop EXIT
  bench_prefix_start
  BENCH_STEP="building the $arch programs and tests in $build/$arch"
  bench_configure_win "$build/$arch"
  cmake --build "$build/$arch" -j "$jobs"
  bench_prefix_wait
  bench_display
  bench_server
  bench_keeper "$build/$arch/tests/tools/keeper.exe"
  echo "== Windows tests, $arch build under $arch Wine (display $DISPLAY)"
  BENCH_STEP="running the $arch Windows tests"
  ctest --test-dir "$build/$arch" --output-on-failure "$@"
}

BENCH_STEP="running the win64 Windows suite"
( windows_suite win64 "$@" )
if bench_can_run_win32; then
  BENCH_STEP="running the win32 Windows suite"
  ( windows_suite win32 "$@" )
else
  echo "== skipping the 32-bit Windows tests: $BENCH_WIN32_REASON"
fi
