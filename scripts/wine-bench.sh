# Sourced by the run and test scripts: a private Xvfb and a fresh 32-bit
# Wine prefix inside the build tree, and their clean shut-down.
# Usage: bench_env DIR; bench_prefix (or bench_prefix_start/_wait); bench_display; ...; bench_stop

bench_env() {
  BENCH_DIR=$(mkdir -p "$1" && cd "$1" && pwd)
  export WINEARCH=win32
  export WINEPREFIX="$BENCH_DIR/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export HOME="$BENCH_DIR/home"
  export XDG_RUNTIME_DIR="$BENCH_DIR/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  BENCH_LOG="$BENCH_DIR/bench.log"
  : > "$BENCH_LOG"
  BENCH_XVFB_PID=
  BENCH_PREFIX_PID=
}

# Configures the Windows build tree DIR/win with the cross toolchain.
bench_configure_win() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cmake -G Ninja -S "$root" -B "$1/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
}

# Creates the prefix from scratch; output goes to the log, never to our pipes.
bench_prefix() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  wineboot -i </dev/null >>"$BENCH_LOG" 2>&1
  # Debian's Wine does not pick up its own fonts (package fonts-wine) by itself;
  # without them Tahoma, Marlett and MS Sans Serif fall back to other faces.
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  # Without a window manager, hiding a managed window waits for a reply that
  # never comes.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$BENCH_LOG" 2>&1
  wineserver -w
}

# Boots the prefix in the background (while the code compiles); bench_stop
# ends it if it is still booting.
bench_prefix_start() {
  ( bench_prefix ) &
  BENCH_PREFIX_PID=$!
}

bench_prefix_wait() {
  wait "$BENCH_PREFIX_PID"
  BENCH_PREFIX_PID=
}

# Keeps the Wine server alive between test processes; started only after
# the prefix has settled, detached from the caller's pipes.
bench_server() {
  setsid wineserver -p </dev/null >>"$BENCH_LOG" 2>&1
}

# Starts a private Xvfb on a free display number and exports DISPLAY.
bench_display() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 </dev/null >>"$BENCH_LOG" 2>&1 &
  BENCH_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  export DISPLAY=":$n"
}

# Starts the desktop keeper (tests/tools/keeper.exe) detached and waits until
# it runs, so that Wine's helper processes never hold the caller's pipes.
bench_keeper() {
  local ready="$BENCH_DIR/keeper.ready"
  rm -f "$ready"
  setsid wine "$1" "$(winepath -w "$ready" 2>/dev/null)" </dev/null >>"$BENCH_LOG" 2>&1 &
  for _ in $(seq 1 600); do
    [ -e "$ready" ] && return 0
    sleep 0.05
  done
  echo "bench: the desktop keeper did not start; see $BENCH_LOG" >&2
  return 1
}

bench_stop() {
  if [ -n "${BENCH_PREFIX_PID:-}" ]; then
    kill "$BENCH_PREFIX_PID" 2>/dev/null || true
    wait "$BENCH_PREFIX_PID" 2>/dev/null || true
    BENCH_PREFIX_PID=
  fi
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -n "${BENCH_XVFB_PID:-}" ]; then
    kill "$BENCH_XVFB_PID" 2>/dev/null || true
    wait "$BENCH_XVFB_PID" 2>/dev/null || true
    BENCH_XVFB_PID=
  fi
}
