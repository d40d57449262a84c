#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts it under Wine: the
# 32-bit vantrel.exe where this machine runs 32-bit code, else the 64-bit
# vantrel64.exe (VANTREL_ARCH=win64 or win32 chooses). Without a display it
# runs on a private Xvfb and saves screenshots instead (the main window, the
# Package Settings sheet, the About box and the log window of a failed build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/wine-env.sh
script_start

build="${VANTREL_BUILD_DIR:-$root/build}"
arch="${VANTREL_ARCH:-}"
if [ -z "$arch" ]; then
  if machine_runs_win32; then arch=win32; else arch=win64; fi
fi
target_arch "$arch"
if [ "$arch" = win64 ] && [ -n "${NO_WIN32_REASON:-}" ]; then
  echo "Running the 64-bit $TARGET_EXE: $NO_WIN32_REASON"
else
  echo "Running the ${arch#win}-bit $TARGET_EXE"
fi
CURRENT_STEP="building $TARGET_EXE"
configure_windows_build "$build/$arch"
cmake --build "$build/$arch" --target vantrel -j "$(nproc)"
exe="$build/$arch/$TARGET_EXE"

wine_env "$build/run-$arch" "$arch"
if ! [ -f "$WINEPREFIX/system.reg" ] || ! [ -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
  CURRENT_STEP="making the $arch Wine prefix"
  wine_prefix_make
fi

if [ -n "${DISPLAY:-}" ]; then
  trap 'wineserver -w >/dev/null 2>&1 || true' EXIT
  echo "Starting Vantrel on display $DISPLAY"
  CURRENT_STEP="running $TARGET_EXE"
  wine "$exe"
  exit 0
fi

CURRENT_STEP="building the log window's screenshot program"
cmake --build "$build/$arch" --target logwindow_shot -j "$(nproc)"
trap wine_env_stop EXIT
xvfb_start
shots="${VANTREL_SHOTS_DIR:-$build/screenshots}"
mkdir -p "$shots"
wine "$exe" </dev/null >>"$WINE_ENV_LOG" 2>&1 &

# Waits for a visible window with exactly this title; prints its X id.
find_window() {
  timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

# Saves one window, cropped to its own frame.
shoot() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}

CURRENT_STEP="waiting for Vantrel's window"
main=$(find_window "Create NSIS Script for Inventor Add-In")
[ -n "$main" ]
sleep 1
CURRENT_STEP="taking the screenshot of the main window"
shoot "$main" "$shots/main-window.png"

# The menu bar holds Settings and Help: F10 selects the first entry and
# Enter chooses it; Escape closes the sheet; Right moves on to Help.
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus "$main" || true
xdotool key --delay 200 F10 Return
CURRENT_STEP="waiting for the Package Settings sheet"
sheet=$(find_window "Package Settings")
[ -n "$sheet" ]
sleep 1
CURRENT_STEP="taking the screenshot of the Package Settings sheet"
shoot "$sheet" "$shots/package-settings.png"
xdotool key --delay 200 Escape
sleep 1
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus "$main" || true
xdotool key --delay 200 F10 Right Return
CURRENT_STEP="waiting for the About box"
about=$(find_window "About Vantrel")
[ -n "$about" ]
sleep 1
CURRENT_STEP="taking the screenshot of the About box"
shoot "$about" "$shots/about-box.png"

# The log window as a failed Create Installer shows it, with a real makensis log.
CURRENT_STEP="opening the log window"
wine "$build/$arch/tests/tools/logwindow_shot.exe" \
  "$(winepath -w "$root/tests/external/fixtures/makensis/verbose-invalid-command.log")" \
  </dev/null >>"$WINE_ENV_LOG" 2>&1 &
CURRENT_STEP="waiting for the log window"
logwin=$(find_window "InstWidget.log - makensis log")
[ -n "$logwin" ]
sleep 1
CURRENT_STEP="taking the screenshot of the log window"
shoot "$logwin" "$shots/log-window.png"
echo "No display: Vantrel ran on a private Xvfb ($DISPLAY)."
echo "Screenshots: $shots/main-window.png $shots/package-settings.png $shots/about-box.png" \
  "$shots/log-window.png"
