#!/usr/bin/env bash
# Times mapgen writing the link map of the Windows test program (PE, from
# scripts/test-windows.sh) and of dorvik (ELF) against objdump decoding the
# line table of the same file (x86_64-w64-mingw32-objdump --dwarf=decodedline,
# output to /dev/null). Goal: mapgen takes at most as long (ratio <= 1.00).
# Per run: the processor time (user + system), which the goal is judged on,
# and the wall time, which on a shared machine also counts the waits for the
# processor that other programs cause.
# Usage: bench/mapgen/mapgen-bench.sh [build dir] [Windows build dir] [runs]
# Exit status 1 when the goal is missed, 2 when a file or tool is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build}"
WINDOWS_DIR="${2:-build-windows}"
RUNS="${3:-10}"
MAPGEN="$BUILD_DIR/bin/mapgen"
OBJDUMP=x86_64-w64-mingw32-objdump

need() {
  if [[ ! -e "$1" ]]; then echo "$1 not found: $2" >&2; exit 2; fi
}
need "$MAPGEN" "build it first (cmake --build $BUILD_DIR --target mapgen)"
need "$BUILD_DIR/bin/dorvik" "build it first (cmake --build $BUILD_DIR --target dorvik)"
need "$WINDOWS_DIR/windows_tests.exe" "build it first (scripts/test-windows.sh)"
command -v "$OBJDUMP" >/dev/null || { echo "$OBJDUMP not found: scripts/install-deps.sh" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# "<processor ms> <wall ms>" per run of a command, the mean of RUNS runs
# after one warm-up run.
per_run_ms() {
  eval "$1" >/dev/null
  local TIMEFORMAT='%3R %3U %3S'
  local times
  times=$({ time (for ((i = 0; i < RUNS; ++i)); do eval "$1" >/dev/null; done); } 2>&1)
  awk -v n="$RUNS" '{ printf "%.1f %.1f\n", ($2 + $3) * 1000 / n, $1 * 1000 / n }' <<<"$times"
}

status=0
printf '%-26s %4s %8s %22s %22s %13s\n' file kind size "mapgen ms (cpu/wall)" "objdump ms (cpu/wall)" "ratio cpu/wall"
for file in "$WINDOWS_DIR/windows_tests.exe" "$BUILD_DIR/bin/dorvik"; do
  if [[ "$(head -c 2 "$file")" == MZ ]]; then kind=PE; else kind=ELF; fi
  size="$(($(stat -c %s "$file") / 1024)) KB"
  read -r ours_cpu ours_wall < <(per_run_ms "'$MAPGEN' '$file' '$work/out.map'")
  read -r theirs_cpu theirs_wall < <(per_run_ms "'$OBJDUMP' --dwarf=decodedline '$file'")
  ratio_cpu=$(awk -v a="$ours_cpu" -v b="$theirs_cpu" 'BEGIN { printf "%.2f", a / b }')
  ratio_wall=$(awk -v a="$ours_wall" -v b="$theirs_wall" 'BEGIN { printf "%.2f", a / b }')
  printf '%-26s %4s %8s %22s %22s %13s\n' "$(basename "$file")" "$kind" "$size" \
    "$ours_cpu / $ours_wall" "$theirs_cpu / $theirs_wall" "$ratio_cpu / $ratio_wall"
  if awk -v r="$ratio_cpu" 'BEGIN { exit !(r > 1.0) }'; then status=1; fi
done
if ((status)); then
  echo "goal missed: mapgen took more processor time than objdump"
else
  echo "goal met: mapgen at most 1x objdump's processor time"
fi
exit "$status"
