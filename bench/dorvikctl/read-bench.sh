#!/usr/bin/env bash
# Times `dorvikctl read` end to end against gemsim: process start, opening the
# port, start of diagnostic mode, the read, its stop, and the exit. Goal: under
# 0.8 s a run on average. Uses hyperfine when installed, else a loop.
# Usage: bench/dorvikctl/read-bench.sh [build dir] [runs]
# Exit status 1 when the goal is missed, 2 when a read fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build}"
RUNS="${2:-20}"
GOAL_MS=800

source bench/dorvikctl/gemsim-behind-com2.sh
# A copy of the tool keeps the simulator's reads out of the build's history.
cp "$BUILD_DIR"/bin/dorvikctl* "$work/"
ctl="$work/dorvikctl"

"$ctl" read >/dev/null || { echo "dorvikctl read failed (exit $?)" >&2; exit 2; }

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 2 --runs "$RUNS" --export-csv "$work/times.csv" "$ctl read"
  mean_ms="$(awk -F, 'NR == 2 { printf "%d", $2 * 1000 + 0.5 }' "$work/times.csv")"
else
  total=0 min="" max=0
  for ((i = 0; i < RUNS; ++i)); do
    start=$(date +%s%N)
    "$ctl" read >/dev/null || { echo "dorvikctl read failed (exit $?) on run $((i + 1))" >&2; exit 2; }
    ms=$((($(date +%s%N) - start) / 1000000))
    total=$((total + ms))
    if [[ -z "$min" || $ms -lt $min ]]; then min=$ms; fi
    if ((ms > max)); then max=$ms; fi
  done
  mean_ms=$((total / RUNS))
  echo "dorvikctl read, $RUNS runs: mean $mean_ms ms, min $min ms, max $max ms"
fi

if ((mean_ms < GOAL_MS)); then
  echo "goal under $GOAL_MS ms: met ($mean_ms ms)"
else
  echo "goal under $GOAL_MS ms: missed ($mean_ms ms)"
  exit 1
fi
