#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts it under Wine. Without
# a display it runs on a private Xvfb and saves screenshots instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

build="${VANTREL_BUILD_DIR:-$root/build}"
. scripts/wine-bench.sh
bench_configure_win "$build"
cmake --build "$build/win" --target vantrel -j "$(nproc)"

bench_env "$build/run"
[ -f "$WINEPREFIX/system.reg" ] && ls "$WINEPREFIX/drive_c/windows/Fonts/"marlett.ttf >/dev/null 2>&1 || bench_prefix

if [ -n "${DISPLAY:-}" ]; then
  trap 'wineserver -w >/dev/null 2>&1 || true' EXIT
  echo "Starting Vantrel on display $DISPLAY"
  wine "$build/win/vantrel.exe"
  exit 0
fi

trap bench_stop EXIT
bench_display
shots="${VANTREL_SHOTS_DIR:-$build/screenshots}"
mkdir -p "$shots"
wine "$build/win/vantrel.exe" </dev/null >>"$BENCH_LOG" 2>&1 &

# Waits for a visible window with exactly this title; prints its X id.
find_window() {
  timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Saves one window, cropped to its own frame.
shoot() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}

main=$(find_window "Create NSIS Script for Inventor Add-In")
if [ -z "$main" ]; then
  echo "Vantrel's window did not appear; see $BENCH_LOG" >&2
  exit 1
fi
sleep 1
shoot "$main" "$shots/main-window.png"

# Help is the menu bar's only entry: F10 selects it and Enter chooses it.
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus "$main" || true
xdotool key --delay 200 F10 Return
about=$(find_window "About Vantrel")
if [ -z "$about" ]; then
  echo "The About box did not appear; see $BENCH_LOG" >&2
  exit 1
fi
sleep 1
shoot "$about" "$shots/about-box.png"
echo "No display: Vantrel ran on a private Xvfb ($DISPLAY)."
echo "Screenshots: $shots/main-window.png $shots/about-box.png"
