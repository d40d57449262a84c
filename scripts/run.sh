#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts it under Wine. Without
# a display it runs on a private Xvfb and saves a screenshot instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

build="${VANTREL_BUILD_DIR:-$root/build}"
cmake -G Ninja -S . -B "$build/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/win" --target vantrel -j "$(nproc)"

. scripts/wine-bench.sh
bench_env "$build/run"
[ -f "$WINEPREFIX/system.reg" ] || bench_prefix

if [ -n "${DISPLAY:-}" ]; then
  trap 'wineserver -w >/dev/null 2>&1 || true' EXIT
  echo "Starting Vantrel on display $DISPLAY"
  wine "$build/win/vantrel.exe"
  exit 0
fi

trap bench_stop EXIT
bench_display
shots="$build/screenshots"
mkdir -p "$shots"
wine "$build/win/vantrel.exe" </dev/null >>"$BENCH_LOG" 2>&1 &
if ! timeout 60 xdotool search --sync --onlyvisible --name "Create NSIS Script for Inventor Add-In" >/dev/null; then
  echo "Vantrel's window did not appear; see $BENCH_LOG" >&2
  exit 1
fi
sleep 1
import -window root -crop 1280x1024+0+0 "$shots/vantrel.png"
echo "No display: Vantrel ran on a private Xvfb ($DISPLAY)."
echo "Screenshot: $shots/vantrel.png"
