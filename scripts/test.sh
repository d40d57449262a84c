#!/usr/bin/env bash
# Installs what is missing, builds the programs and the tests, and runs every
# test: the logic on the host with sanitizers, then the Windows suite as the
# 64-bit build under 64-bit Wine and, where this machine runs 32-bit code,
# as the 32-bit build under 32-bit Wine, each on a private Xvfb. Leaves no
# process behind. Arguments go to the Windows CTest runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/wine-env.sh
script_start

jobs=$(nproc)
build="${VANTREL_BUILD_DIR:-$root/build}"

CURRENT_STEP="building the logic tests on the host"
cmake -G Ninja -S . -B "$build/host" -DCMAKE_BUILD_TYPE=Debug -DVANTREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build/host" -j "$jobs"
echo "== logic tests on the host (address and undefined-behaviour sanitizers)"
CURRENT_STEP="running the logic tests on the host"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure

# Every parser of outside bytes, briefly (scripts/fuzz.sh runs them longer).
echo "== fuzz targets, ${VANTREL_FUZZ_SECONDS:-3} seconds each (clang, build/fuzz)"
CURRENT_STEP="fuzzing the parsers briefly"
bash scripts/fuzz.sh "${VANTREL_FUZZ_SECONDS:-3}"

# One bitness: its prefix boots while its tree builds.
windows_suite() {
  local arch=$1
  shift
  wine_env "$build/wine-$arch" "$arch"
  trap wine_env_stop EXIT
  wine_prefix_start
  CURRENT_STEP="building the $arch programs and tests in $build/$arch"
  configure_windows_build "$build/$arch"
  cmake --build "$build/$arch" -j "$jobs"
  wine_prefix_wait
  xvfb_start
  wine_server_persist
  desktop_keeper_start "$build/$arch/tests/tools/keeper.exe"
  echo "== Windows tests, $arch build under $arch Wine (display $DISPLAY)"
  CURRENT_STEP="running the $arch Windows tests"
  ctest --test-dir "$build/$arch" --output-on-failure "$@"
}

CURRENT_STEP="running the win64 Windows suite"
( windows_suite win64 "$@" )
if machine_runs_win32; then
  CURRENT_STEP="running the win32 Windows suite"
  ( windows_suite win32 "$@" )
else
  echo "== skipping the 32-bit Windows tests: $NO_WIN32_REASON"
fi
