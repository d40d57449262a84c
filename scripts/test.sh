#!/usr/bin/env bash
# Installs what is missing, builds the programs and the tests, and runs every
# test: the Windows suite as the 64-bit build under 64-bit Wine and, where this
# machine runs 32-bit code, as the 32-bit build under 32-bit Wine, each on
# private Xvfbs; the logic on the host with sanitizers; the fuzz targets
# briefly. Leaves no process behind. Arguments go to the Windows CTest runs.
#
# So that two cores are never idle: each bitness's prefix boots while the
# trees build; a bitness's tests start in the background as soon as its tree
# is built, while the next tree, the host tests and the fuzz targets build
# and run; and its tests run side by side, VANTREL_WINE_SLOTS of them (one
# more than the cores unless set), each in its own copy of the prefix with
# its own display. Their report follows the host's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/wine-env.sh
script_start

jobs=$(nproc)
slots=${VANTREL_WINE_SLOTS:-$((jobs + 1))}
build="${VANTREL_BUILD_DIR:-$root/build}"
mkdir -p "$build"

arches=(win64)
if machine_runs_win32; then
  arches+=(win32)
else
  echo "== skipping the 32-bit Windows tests: $NO_WIN32_REASON"
fi

declare -A boot_pid=() suite_pid=()

# Whatever ends the run ends its background jobs too; the suites stop
# their own Wine and Xvfb on the way out.
stop_background() {
  local arch pid
  for arch in "${!boot_pid[@]}"; do
    pkill -P "${boot_pid[$arch]}" 2>/dev/null || true
    kill "${boot_pid[$arch]}" 2>/dev/null || true
    wait "${boot_pid[$arch]}" 2>/dev/null || true
    WINEPREFIX="$build/wine-$arch/wineprefix" wineserver -k >/dev/null 2>&1 || true
  done
  for pid in "${suite_pid[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_background EXIT

boot_prefix() {
  wine_env "$build/wine-$1" "$1"
  CURRENT_STEP="making the $1 Wine prefix (log: $WINE_ENV_LOG)"
  wine_prefix_make
  wine_slots_make "$slots"
}

windows_tests_stop() {
  if [ -n "$CTEST_PID" ]; then
    kill "$CTEST_PID" 2>/dev/null || true
  fi
  wine_env_stop
}

# One bitness's tests, with its prefix booted and its tree built.
windows_tests() {
  local arch=$1
  shift
  wine_env "$build/wine-$arch" "$arch"
  CTEST_PID=
  trap 'exit 143' TERM INT
  trap windows_tests_stop EXIT
  wine_slots_start "$slots" "$build/$arch/tests/tools/keeper.exe"
  echo "== Windows tests, $arch build under $arch Wine, $slots side by side"
  CURRENT_STEP="running the $arch Windows tests"
  ctest --test-dir "$build/$arch" --output-on-failure -j "$slots" \
        --resource-spec-file "$WINE_SLOTS_SPEC" "$@" </dev/null &
  CTEST_PID=$!
  wait "$CTEST_PID"
}

for arch in "${arches[@]}"; do
  ( boot_prefix "$arch" ) &
  boot_pid[$arch]=$!
done

for arch in "${arches[@]}"; do
  target_arch "$arch"
  CURRENT_STEP="building the $arch programs and tests in $build/$arch"
  configure_windows_build "$build/$arch"
  cmake --build "$build/$arch" -j "$jobs"
  CURRENT_STEP="making the $arch Wine prefix (log: $build/wine-$arch/wine-env.log)"
  wait "${boot_pid[$arch]}"
  unset "boot_pid[$arch]"
  echo "== Windows tests of the $arch build started; their report follows the host's"
  ( windows_tests "$arch" "$@" ) >"$build/$arch-tests.log" 2>&1 &
  suite_pid[$arch]=$!
done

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

for arch in "${arches[@]}"; do
  CURRENT_STEP="running the $arch Windows tests (log: $build/$arch-tests.log)"
  code=0
  wait "${suite_pid[$arch]}" || code=$?
  unset "suite_pid[$arch]"
  cat "$build/$arch-tests.log"
  [ "$code" = 0 ] || step_failed "$code" "ctest --test-dir $build/$arch"
done
