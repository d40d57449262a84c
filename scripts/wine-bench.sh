# Sourced by the run, test and bench scripts: a private Xvfb and a fresh Wine
# prefix inside the build tree (64-bit or 32-bit), and their clean shut-down.
# Usage: bench_env DIR win64|win32; bench_prefix (or bench_prefix_start/_wait);
#        bench_display; bench_server; bench_keeper EXE; ...; bench_stop
#
# Every step names itself in BENCH_STEP: the error trap of the calling script
# reports it together with the log.

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_STEP="starting"
BENCH_LOG=/dev/null

# Set -e with this trap: a failing command names the step it broke and its log.
bench_trap_errors() {
  set -E
  trap 'bench_failed $? "$BASH_COMMAND"' ERR
}

bench_failed() {
  trap - ERR
  echo "$(basename "$0"): FAILED while $BENCH_STEP (exit $1: $2)" >&2
  [ "$BENCH_LOG" != /dev/null ] && echo "$(basename "$0"): log: $BENCH_LOG" >&2
  exit "$1"
}

# Whether this machine runs 32-bit code, found by trying Wine's 32-bit loader.
# VANTREL_NO_WIN32=1 makes it answer no, to rehearse machines that refuse it.
# Sets BENCH_WIN32_REASON when it answers no.
bench_can_run_win32() {
  if [ -n "${VANTREL_NO_WIN32:-}" ]; then
    BENCH_WIN32_REASON="VANTREL_NO_WIN32 is set"
    return 1
  fi
  local out
  if out=$(/usr/lib/wine/wine --version 2>&1); then
    return 0
  fi
  BENCH_WIN32_REASON="this machine does not run 32-bit code (/usr/lib/wine/wine: ${out##*: })"
  return 1
}

# The tree, prefix and toolchain of one bitness.
bench_arch() {
  BENCH_ARCH=$1
  case "$1" in
    win64) BENCH_TOOLCHAIN="$BENCH_ROOT/cmake/mingw-x86_64.cmake"; BENCH_EXE=vantrel64.exe ;;
    win32) BENCH_TOOLCHAIN="$BENCH_ROOT/cmake/mingw-i686.cmake"; BENCH_EXE=vantrel.exe ;;
    *) echo "bench_arch: win64 or win32, not '$1'" >&2; return 1 ;;
  esac
}

bench_env() {
  bench_arch "$2"
  BENCH_DIR=$(mkdir -p "$1" && cd "$1" && pwd)
  export WINEARCH=$BENCH_ARCH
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
  if [ "$BENCH_ARCH" = win64 ]; then
    # Debian's wine, and wineboot and winepath through it, pick the 32-bit
    # loader whenever wine32 is installed, even where it cannot run: these
    # two, first on PATH, go straight to the 64-bit one. CTest's emulator
    # "wine" finds them too.
    mkdir -p "$BENCH_DIR/bin"
    local w
    for w in wine wine-stable; do
      printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 "$@"\n' \
        > "$BENCH_DIR/bin/$w"
      chmod +x "$BENCH_DIR/bin/$w"
    done
    export PATH="$BENCH_DIR/bin:$PATH"
  fi
}

# Configures the Windows build tree DIR for the bitness of bench_arch.
bench_configure_win() {
  cmake -G Ninja -S "$BENCH_ROOT" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$BENCH_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
}

# Creates the prefix from scratch; output goes to the log, never to our pipes.
bench_prefix() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  # A win64 prefix says it cannot open syswow64's rundll32 where 32-bit code
  # cannot run, and carries on.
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
  # The server writes the registry files when it ends.
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix" >>"$BENCH_LOG"; return 1; }
}

# Boots the prefix in the background (while the code compiles); bench_stop
# ends it if it is still booting.
bench_prefix_start() {
  ( trap - ERR; bench_prefix ) &
  BENCH_PREFIX_PID=$!
}

bench_prefix_wait() {
  BENCH_STEP="making the $BENCH_ARCH Wine prefix"
  local pid=$BENCH_PREFIX_PID
  BENCH_PREFIX_PID=
  wait "$pid"
}

# Keeps the Wine server alive between test processes; started only after
# the prefix has settled, detached from the caller's pipes.
bench_server() {
  BENCH_STEP="starting the Wine server"
  setsid wineserver -p </dev/null >>"$BENCH_LOG" 2>&1
}

# Starts a private Xvfb on a free display number and exports DISPLAY.
bench_display() {
  BENCH_STEP="starting Xvfb"
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 </dev/null >>"$BENCH_LOG" 2>&1 &
  BENCH_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  [ -e "/tmp/.X11-unix/X$n" ]
  export DISPLAY=":$n"
}

# Starts the desktop keeper (tests/tools/keeper.exe) detached and waits until
# it runs, so that Wine's helper processes never hold the caller's pipes.
bench_keeper() {
  BENCH_STEP="starting the desktop keeper $1"
  local ready="$BENCH_DIR/keeper.ready"
  rm -f "$ready"
  setsid wine "$1" "$(winepath -w "$ready" 2>/dev/null)" </dev/null >>"$BENCH_LOG" 2>&1 &
  for _ in $(seq 1 600); do
    [ -e "$ready" ] && return 0
    sleep 0.05
  done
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
