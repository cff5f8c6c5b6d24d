#!/usr/bin/env bash
# Takes the README's picture of the trace viewer during a read, beside the
# main window: the real traceview and dorvik on one virtual X server, gemsim
# behind DORVIK_COM2, "Start GEM Diagnostic" clicked, the screen captured.
# Needs xvfb-run, xdotool and ImageMagick's import (packages xvfb, xdotool,
# imagemagick). Usage: scripts/traceview-screenshot.sh [out.png] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-docs/traceview.png}"
BUILD_DIR="${2:-build}"

if [[ -z "${TRACEVIEW_SCREENSHOT_INSIDE:-}" ]]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool not found (packages: xvfb xdotool imagemagick)" >&2; exit 1; }
  done
  OUT="$(realpath -m "$OUT")"
  TRACEVIEW_SCREENSHOT_INSIDE=1 exec xvfb-run -a -s "-screen 0 1540x300x24" "$0" "$OUT" "$BUILD_DIR"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the tool with its link map (the records name their routines) and a
# gem.dat of the layout's names (a first start would stop at a message box),
# so the build's own files stay untouched.
cp "$BUILD_DIR/bin/dorvik" "$BUILD_DIR/bin/dorvik.map" "$work/"
sed -n "/object CheckListBox1/,/Items.State/p" app/Unit1.dfm |
  sed -n "/Items.Strings = (/,/)/s/^ *'\(.*\)')\?$/\1\r/p" >"$work/gem.dat"
export XDG_RUNTIME_DIR="$work" # the viewer's socket, away from a real viewer

mkfifo "$work/sim-out"
"$BUILD_DIR/bin/gemsim" >"$work/sim-out" &
pids+=($!)
exec 3<"$work/sim-out"
read -r pty <&3

"$BUILD_DIR/bin/traceview" &
pids+=($!)
until viewer="$(xdotool search --onlyvisible --name '^Trace viewer$' 2>/dev/null | head -1)" && [[ -n "$viewer" ]]; do sleep 0.2; done
DORVIK_COM2="$pty" "$work/dorvik" &
pids+=($!)
until tool="$(xdotool search --onlyvisible --name '^Dorvik$' 2>/dev/null | head -1)" && [[ -n "$tool" ]]; do sleep 0.2; done

# Moves a window until the X server reports it there (Qt may still place it
# after it shows).
place() {
  until xdotool getwindowgeometry "$1" | grep -q "Position: $2,$3 "; do
    xdotool windowmove "$1" "$2" "$3"
    sleep 0.3
  done
}

# Side by side, the viewer as high as the window.
xdotool windowsize "$viewer" 1100 300
place "$tool" 0 0
place "$viewer" 440 0
sleep 1
# "Start GEM Diagnostic": the speed button at 248,0 (177x41) of the window.
xdotool mousemove --window "$tool" 336 20 click 1
sleep 3 # the start and the read take about half a second
import -window root "$OUT"
echo "wrote $OUT"
