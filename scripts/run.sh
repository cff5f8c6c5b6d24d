#!/usr/bin/env bash
# Builds Dorvik and opens its window. Without a converter named in
# DORVIK_COM1..DORVIK_COM4 it starts the GEM simulator on a pseudo-terminal and
# points DORVIK_COM2 (the port the tool opens at start) at it.
# Without a display it shows the command-line tool instead: against the
# simulator only, it reads the flags, sets one, reads them back and prints the
# history, then says how to open the window.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"

headless=""
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  headless=yes
fi

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(dorvik gemsim mapgen dorvik_installed_names)
if [[ -n "$headless" ]]; then targets+=(dorvikctl); fi
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"

SIM_PID=""
DEMO_DIR=""
cleanup() {
  if [[ -n "$SIM_PID" ]]; then kill "$SIM_PID" 2>/dev/null || true; fi
  if [[ -n "$DEMO_DIR" ]]; then rm -rf "$DEMO_DIR"; fi
}
trap cleanup EXIT

# Starts gemsim in the background and sets SIM_PTY to its pseudo-terminal.
start_simulator() {
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  "$BUILD_DIR/bin/gemsim" >"$fifo" &
  SIM_PID=$!
  exec 3<"$fifo"
  rm -f "$fifo"
  if ! read -r SIM_PTY <&3; then
    echo "The GEM simulator did not start." >&2
    exit 1
  fi
}

if [[ -n "$headless" ]]; then
  start_simulator
  # The demo never touches a converter named in DORVIK_COM2, and keeps its
  # history (and a copy of gem.dat) in a folder of its own: the history of the
  # build's programs stays that of the real modules they talked to.
  export DORVIK_COM2="$SIM_PTY"
  DEMO_DIR="$(mktemp -d)"
  cp "$BUILD_DIR"/bin/dorvikctl* "$DEMO_DIR/"
  if [[ -f "$BUILD_DIR/bin/gem.dat" ]]; then cp "$BUILD_DIR/bin/gem.dat" "$DEMO_DIR/"; fi
  echo "No display found: showing the command-line tool against the GEM simulator on $SIM_PTY (COM2)."
  demo() {
    echo
    echo "\$ dorvikctl $*"
    local status=0
    "$DEMO_DIR/dorvikctl" "$@" || status=$?
    if ((status != 0)); then
      echo "dorvikctl $* failed with exit status $status." >&2
      exit "$status"
    fi
  }
  demo read
  demo set 1 on
  demo read
  demo history
  echo
  echo "The window needs a display. Open it from a desktop session with"
  echo "  scripts/run.sh"
  echo "or here under a virtual X server (nothing shows, it runs):"
  echo "  xvfb-run -a scripts/run.sh"
  echo "The command-line tool is $BUILD_DIR/bin/dorvikctl; README.md tells its commands."
  exit 0
fi

named=""
for n in 1 2 3 4; do
  var="DORVIK_COM$n"
  if [[ -n "${!var:-}" ]]; then named="$named $var=${!var}"; fi
done

if [[ -z "$named" ]]; then
  start_simulator
  export DORVIK_COM2="$SIM_PTY"
  echo "GEM simulator on $SIM_PTY (DORVIK_COM2)"
else
  echo "Using converter:$named"
fi

# A first start from this script shows the names, not a box that a virtual
# X server would hide: it gets the 16 names an installed Dorvik starts with.
# (build/bin/dorvik started by hand keeps the described "Could not load Flag
# names" when there is no gem.dat.)
if [[ ! -e "$BUILD_DIR/bin/gem.dat" && -f "$BUILD_DIR/packaging/gem.dat" ]]; then
  cp "$BUILD_DIR/packaging/gem.dat" "$BUILD_DIR/bin/gem.dat"
  echo "First start: the 16 built-in flag names written to $BUILD_DIR/bin/gem.dat"
fi

"$BUILD_DIR/bin/dorvik"
