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
prefix_pid=
stop_all() {
  # A prefix still booting is ended before its server is.
  if [ -n "$prefix_pid" ]; then kill "$prefix_pid" 2>/dev/null || true; wait "$prefix_pid" 2>/dev/null || true; fi
  bench_stop
}
trap stop_all EXIT

# The prefix boots while the code compiles.
( bench_prefix ) &
prefix_pid=$!

cmake -G Ninja -S . -B "$build/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake -G Ninja -S . -B "$build/host" -DCMAKE_BUILD_TYPE=Debug -DVANTREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build/win" -j "$jobs"
cmake --build "$build/host" -j "$jobs"

echo "== logic tests on the host (address and undefined-behaviour sanitizers)"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure

wait "$prefix_pid"
prefix_pid=
bench_display
bench_server
bench_keeper "$build/win/tests/tools/keeper.exe"

echo "== Windows tests under Wine (display $DISPLAY)"
ctest --test-dir "$build/win" --output-on-failure "$@"
