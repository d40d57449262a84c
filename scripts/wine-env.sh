# Sourced by the run, test and benchmark scripts: the Wine environment the
# Windows programs run in. A fresh Wine prefix inside the build tree (64-bit or
# 32-bit), a private Xvfb, a persistent Wine server, the desktop keeper, and
# their clean shut-down.
# Usage: wine_env DIR win64|win32; wine_prefix_make (or wine_prefix_start/_wait);
#        xvfb_start; wine_server_persist; desktop_keeper_start EXE; ...; wine_env_stop
#   or, for tests side by side: ...; wine_prefix_make; wine_slots_start N EXE; ...
#
# Every step names itself in CURRENT_STEP: the error trap of the calling script
# reports it together with the log.

SOURCE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CURRENT_STEP="starting"
WINE_ENV_LOG=/dev/null

# Set -e with this trap: a failing command names the step it broke and its log.
trap_step_errors() {
  set -E
  trap 'step_failed $? "$BASH_COMMAND"' ERR
}

# How every script starts: a failing step names itself, and the packages
# that are missing are installed first.
script_start() {
  trap_step_errors
  CURRENT_STEP="installing the packages (scripts/install-deps.sh)"
  bash scripts/install-deps.sh
}

step_failed() {
  trap - ERR
  echo "$(basename "$0"): FAILED while $CURRENT_STEP (exit $1: $2)" >&2
  [ "$WINE_ENV_LOG" != /dev/null ] && echo "$(basename "$0"): log: $WINE_ENV_LOG" >&2
  exit "$1"
}

# Whether this machine runs 32-bit code, found by trying Wine's 32-bit loader.
# VANTREL_NO_WIN32=1 makes it answer no, to rehearse machines that refuse it.
# Sets NO_WIN32_REASON when it answers no.
machine_runs_win32() {
  if [ -n "${VANTREL_NO_WIN32:-}" ]; then
    NO_WIN32_REASON="VANTREL_NO_WIN32 is set"
    return 1
  fi
  local out
  if out=$(/usr/lib/wine/wine --version 2>&1); then
    return 0
  fi
  NO_WIN32_REASON="this machine does not run 32-bit code (/usr/lib/wine/wine: ${out##*: })"
  return 1
}

# The tree, prefix and toolchain of one bitness.
target_arch() {
  TARGET_ARCH=$1
  case "$1" in
    win64) TARGET_TOOLCHAIN="$SOURCE_ROOT/cmake/mingw-x86_64.cmake"; TARGET_EXE=vantrel64.exe ;;
    win32) TARGET_TOOLCHAIN="$SOURCE_ROOT/cmake/mingw-i686.cmake"; TARGET_EXE=vantrel.exe ;;
    *) echo "target_arch: win64 or win32, not '$1'" >&2; return 1 ;;
  esac
}

wine_env() {
  target_arch "$2"
  WINE_ENV_DIR=$(mkdir -p "$1" && cd "$1" && pwd)
  export WINEARCH=$TARGET_ARCH
  export WINEPREFIX="$WINE_ENV_DIR/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export HOME="$WINE_ENV_DIR/home"
  export XDG_RUNTIME_DIR="$WINE_ENV_DIR/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  WINE_ENV_LOG="$WINE_ENV_DIR/wine-env.log"
  : > "$WINE_ENV_LOG"
  XVFB_PID=
  XVFB_PIDS=()
  WINE_SLOT_PREFIXES=()
  WINE_PREFIX_PID=
  # Debian's wine, and wineboot and winepath through it, pick the 32-bit
  # loader whenever wine32 is installed, even where it cannot run: for win64
  # these two, first on PATH, go straight to the 64-bit one. CTest's emulator
  # "wine" finds them too.
  # Wine's system processes (services.exe and its helpers) restart now and
  # then from inside a test and would inherit its output pipe, and CTest
  # would wait for them until the test's time runs out: a program's output
  # goes through files and is copied to the caller once the program ends.
  # Under CTest with the slots' resource file (wine_slots_start) a test runs
  # in the prefix and on the display of the slot CTest gave it.
  local loader=/usr/bin/wine
  [ "$TARGET_ARCH" = win64 ] && loader=/usr/lib/wine/wine64
  mkdir -p "$WINE_ENV_DIR/bin"
  local w
  for w in wine wine-stable; do
    {
      echo '#!/bin/sh'
      [ "$TARGET_ARCH" = win64 ] && echo "export WINELOADER=$loader"
      echo 'case ${CTEST_RESOURCE_GROUP_0_WINE:-} in'
      printf '  id:*) slot=${CTEST_RESOURCE_GROUP_0_WINE#id:}; . %q/"${slot%%%%,*}".env ;;\n' \
        "$WINE_ENV_DIR/slots"
      echo 'esac'
      echo 'out=$(mktemp "${TMPDIR:-/tmp}/wine-out.XXXXXX") || exit 125'
      echo 'err=$(mktemp "${TMPDIR:-/tmp}/wine-err.XXXXXX") || exit 125'
      echo "$loader"' "$@" >"$out" 2>"$err"'
      echo 'code=$?'
      echo 'cat "$out"; cat "$err" >&2'
      echo 'rm -f "$out" "$err"'
      echo 'exit $code'
    } > "$WINE_ENV_DIR/bin/$w"
    chmod +x "$WINE_ENV_DIR/bin/$w"
  done
  export PATH="$WINE_ENV_DIR/bin:$PATH"
}

# Configures the Windows build tree DIR for the bitness of target_arch.
configure_windows_build() {
  cmake -G Ninja -S "$SOURCE_ROOT" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$TARGET_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
}

# Creates the prefix from scratch; output goes to the log, never to our pipes.
wine_prefix_make() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  # Copies of an earlier prefix (wine_slots_make) go with it.
  rm -rf "$WINE_ENV_DIR/slots"
  # A win64 prefix says it cannot open syswow64's rundll32 where 32-bit code
  # cannot run, and carries on.
  wineboot -i </dev/null >>"$WINE_ENV_LOG" 2>&1
  # Debian's Wine does not pick up its own fonts (package fonts-wine) by itself;
  # without them Tahoma, Marlett and MS Sans Serif fall back to other faces.
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  # Without a window manager, hiding a managed window waits for a reply that
  # never comes.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$WINE_ENV_LOG" 2>&1
  # A program that crashes ends with its backtrace in the log, instead of
  # waiting for someone to close the crash dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >>"$WINE_ENV_LOG" 2>&1
  wineserver -w
  # The server writes the registry files when it ends.
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix" >>"$WINE_ENV_LOG"; return 1; }
}

# Boots the prefix in the background (while the code compiles); wine_env_stop
# ends it if it is still booting.
wine_prefix_start() {
  ( trap - ERR; wine_prefix_make ) &
  WINE_PREFIX_PID=$!
}

wine_prefix_wait() {
  CURRENT_STEP="making the $TARGET_ARCH Wine prefix"
  local pid=$WINE_PREFIX_PID
  WINE_PREFIX_PID=
  wait "$pid"
}

# Keeps the Wine server alive between test processes; started only after
# the prefix has settled, detached from the caller's pipes.
wine_server_persist() {
  CURRENT_STEP="starting the Wine server"
  setsid wineserver -p </dev/null >>"$WINE_ENV_LOG" 2>&1
}

# Starts a private Xvfb on a display number it finds free itself (other
# runs may be starting theirs at the same moment) and exports DISPLAY.
xvfb_start() {
  CURRENT_STEP="starting Xvfb"
  local number
  number=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -dpi 96 \
    3>"$number" </dev/null >>"$WINE_ENV_LOG" 2>&1 &
  XVFB_PID=$!
  XVFB_PIDS+=("$XVFB_PID")
  for _ in $(seq 1 200); do
    [ -s "$number" ] && break
    sleep 0.05
  done
  local n
  n=$(head -n 1 "$number")
  rm -f "$number"
  [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]
  export DISPLAY=":$n"
}

# Starts the desktop keeper (tests/tools/keeper.exe) detached and waits until
# it runs, so that Wine's helper processes never hold the caller's pipes.
desktop_keeper_start() {
  desktop_keeper_launch "$1"
  desktop_keeper_wait
}

desktop_keeper_launch() {
  CURRENT_STEP="starting the desktop keeper $1"
  local ready="${WINEPREFIX%/*}/keeper.ready"
  rm -f "$ready"
  setsid wine "$1" "$(winepath -w "$ready" 2>/dev/null)" </dev/null >>"$WINE_ENV_LOG" 2>&1 &
}

desktop_keeper_wait() {
  CURRENT_STEP="waiting for the desktop keeper in $WINEPREFIX"
  local ready="${WINEPREFIX%/*}/keeper.ready"
  for _ in $(seq 1 600); do
    [ -e "$ready" ] && return 0
    sleep 0.05
  done
  return 1
}

# Test slots for CTest -j: slot s0 is the settled prefix, the others copies
# of it, each with its own Xvfb, persistent Wine server and desktop keeper,
# so that tests side by side share no registry, C: drive, home or display.
# wine_slots_make COUNT copies the prefix (while the code compiles: a prefix
# is some hundreds of megabytes); wine_slots_start COUNT EXE starts them and
# sets WINE_SLOTS_SPEC, CTest's resource file: each test asks for one "wine"
# (RESOURCE_GROUPS) and the wine script picks the slot's prefix and display.
wine_slots_make() {
  local count=$1 i
  CURRENT_STEP="copying the $TARGET_ARCH Wine prefix for $count test slots"
  rm -rf "$WINE_ENV_DIR/slots"
  for ((i = 1; i < count; i++)); do
    mkdir -p "$WINE_ENV_DIR/slots/s$i/home"
    cp -a "$WINEPREFIX" "$WINE_ENV_DIR/slots/s$i/wineprefix"
    # The user's Desktop, Documents and the like link to $HOME: a home each.
    find "$WINE_ENV_DIR/slots/s$i/wineprefix/drive_c/users" -maxdepth 2 -type l -lname "$HOME" \
      -exec ln -sfn "$WINE_ENV_DIR/slots/s$i/home" {} \;
  done
  touch "$WINE_ENV_DIR/slots/made-$count"
}

wine_slots_start() {
  local count=$1 keeper=$2 main=$WINEPREFIX i prefix ids=
  [ -e "$WINE_ENV_DIR/slots/made-$count" ] || wine_slots_make "$count"
  local main_home=$HOME
  for ((i = 0; i < count; i++)); do
    prefix=$main
    export HOME=$main_home
    if [ "$i" != 0 ]; then
      prefix="$WINE_ENV_DIR/slots/s$i/wineprefix"
      HOME="$WINE_ENV_DIR/slots/s$i/home"
    fi
    export WINEPREFIX=$prefix
    WINE_SLOT_PREFIXES+=("$prefix")
    xvfb_start
    wine_server_persist
    desktop_keeper_launch "$keeper"
    printf 'export WINEPREFIX=%q DISPLAY=%q HOME=%q\n' "$WINEPREFIX" "$DISPLAY" "$HOME" \
      >"$WINE_ENV_DIR/slots/s$i.env"
    ids="$ids${ids:+,}{\"id\":\"s$i\",\"slots\":1}"
  done
  # The slots' desktops start side by side.
  for ((i = count - 1; i >= 0; i--)); do
    . "$WINE_ENV_DIR/slots/s$i.env"
    desktop_keeper_wait
  done
  WINE_SLOTS_SPEC="$WINE_ENV_DIR/slots/resources.json"
  printf '{"version":{"major":1,"minor":0},"local":[{"wine":[%s]}]}\n' "$ids" >"$WINE_SLOTS_SPEC"
}

wine_env_stop() {
  if [ -n "${WINE_PREFIX_PID:-}" ]; then
    kill "$WINE_PREFIX_PID" 2>/dev/null || true
    wait "$WINE_PREFIX_PID" 2>/dev/null || true
    WINE_PREFIX_PID=
  fi
  local prefix pid
  for prefix in ${WINEPREFIX:+"$WINEPREFIX"} ${WINE_SLOT_PREFIXES[@]+"${WINE_SLOT_PREFIXES[@]}"}; do
    [ -d "$prefix" ] || continue
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  done
  for pid in ${XVFB_PIDS[@]+"${XVFB_PIDS[@]}"}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  XVFB_PID=
  XVFB_PIDS=()
}
