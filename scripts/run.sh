#!/usr/bin/env bash
# Builds Dorvik and opens its window. Without a converter named in
# DORVIK_COM1..DORVIK_COM4 it starts the GEM simulator on a pseudo-terminal and
# points DORVIK_COM2 (the port the tool opens at start) at it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target dorvik gemsim mapgen

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  echo "No display found. Run the tool under a virtual X server:"
  echo "  xvfb-run -a scripts/run.sh"
  exit 1
fi

named=""
for n in 1 2 3 4; do
  var="DORVIK_COM$n"
  if [[ -n "${!var:-}" ]]; then named="$named $var=${!var}"; fi
done

SIM_PID=""
cleanup() { if [[ -n "$SIM_PID" ]]; then kill "$SIM_PID" 2>/dev/null || true; fi; }
trap cleanup EXIT

if [[ -z "$named" ]]; then
  fifo="$(mktemp -u)"; mkfifo "$fifo"
  "$BUILD_DIR/bin/gemsim" >"$fifo" &
  SIM_PID=$!
  exec 3<"$fifo"; rm -f "$fifo"
  if ! read -r pty <&3; then
    echo "The GEM simulator did not start." >&2
    exit 1
  fi
  export DORVIK_COM2="$pty"
  echo "GEM simulator on $pty (DORVIK_COM2)"
else
  echo "Using converter:$named"
fi

"$BUILD_DIR/bin/dorvik"
