#!/usr/bin/env bash
# Times mapgen writing the link map of the Windows test program (PE, from
# scripts/test-windows.sh) and of dorvik (ELF) against objdump decoding the
# line table of the same file (x86_64-w64-mingw32-objdump --dwarf=decodedline,
# output to /dev/null). Goal: mapgen takes at most as long (ratio <= 1.00).
# Uses hyperfine when installed, else a loop that keeps the mean.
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

# The mean of RUNS runs of a command, in milliseconds (after one warm-up run).
mean_ms() {
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --warmup 1 --runs "$RUNS" --export-csv "$work/t.csv" "$1" >/dev/null
    awk -F, 'NR == 2 { printf "%.1f", $2 * 1000 }' "$work/t.csv"
  else
    bash -c "$1" >/dev/null
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < RUNS; ++i)); do bash -c "$1" >/dev/null; done
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v n="$RUNS" 'BEGIN { printf "%.1f", ns / n / 1e6 }'
  fi
}

status=0
printf '%-28s %10s %8s %12s %12s %7s\n' file kind size "mapgen ms" "objdump ms" ratio
for file in "$WINDOWS_DIR/windows_tests.exe" "$BUILD_DIR/bin/dorvik"; do
  kind=$(head -c 4 "$file" | od -An -c | tr -d ' ')
  [[ "$kind" == MZ* ]] && kind=PE || kind=ELF
  size="$(($(stat -c %s "$file") / 1024)) KB"
  ours=$(mean_ms "'$MAPGEN' '$file' '$work/out.map'")
  theirs=$(mean_ms "'$OBJDUMP' --dwarf=decodedline '$file' >/dev/null")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  printf '%-28s %10s %8s %12s %12s %7s\n' "$(basename "$file")" "$kind" "$size" "$ours" "$theirs" "$ratio"
  if awk -v r="$ratio" 'BEGIN { exit !(r > 1.0) }'; then status=1; fi
done
if ((status)); then echo "goal missed: mapgen took longer than objdump"; else echo "goal met: mapgen at most 1x objdump"; fi
exit "$status"
