#!/usr/bin/env bash
# Times `dorvikctl set` end to end against gemsim with a history of 1 KB and of
# 100 MB beside the tool: recording the reads and the write must not grow with
# the history. Goal: the 100 MB mean within 1.2 times the 1 KB mean.
# Usage: bench/dorvikctl/set-bench.sh [build dir] [runs]
# Exit status 1 when the goal is missed, 2 when a run fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build}"
RUNS="${2:-10}"

source bench/dorvikctl/gemsim-behind-com2.sh

# A history of about $2 bytes, of the lines a test rig leaves.
make_history() {
  local file="$1" bytes="$2"
  local line=$'2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\n2026-12-16T10:15:03+01:00\twrite\tCOM2 /dev/ttyUSB0\t81 40 00 00 -> 83 40 00 00\tok\n'
  printf '%s' "$line" >"$file.block"
  while (($(stat -c %s "$file.block") < 1048576 && $(stat -c %s "$file.block") < bytes)); do
    cat "$file.block" "$file.block" >"$file.tmp" && mv "$file.tmp" "$file.block"
  done
  : >"$file"
  while (($(stat -c %s "$file") < bytes)); do cat "$file.block" >>"$file"; done
  rm -f "$file.block"
}

# Mean milliseconds of $RUNS runs of set, alternating on and off, in folder $1.
time_sets() {
  local ctl="$1/dorvikctl" total=0
  "$ctl" set 1 on >/dev/null || { echo "dorvikctl set failed (exit $?)" >&2; exit 2; }
  for ((i = 0; i < RUNS; ++i)); do
    local value=off
    if ((i % 2)); then value=on; fi
    local start=$(date +%s%N)
    "$ctl" set 1 "$value" >/dev/null || { echo "dorvikctl set failed (exit $?) on run $((i + 1))" >&2; exit 2; }
    total=$((total + ($(date +%s%N) - start) / 1000000))
  done
  echo $((total / RUNS))
}

declare -A mean
for size in 1K 100M; do
  mkdir -p "$work/$size"
  cp "$BUILD_DIR"/bin/dorvikctl "$work/$size/"
  bytes=1024
  if [[ $size == 100M ]]; then bytes=$((100 * 1048576)); fi
  make_history "$work/$size/gem-history.log" "$bytes"
  mean[$size]="$(time_sets "$work/$size")"
  echo "dorvikctl set, history of $size, $RUNS runs: mean ${mean[$size]} ms"
done

# ratio in hundredths
ratio=$((mean[100M] * 100 / (mean[1K] > 0 ? mean[1K] : 1)))
echo "100M / 1K: $((ratio / 100)).$(printf '%02d' $((ratio % 100)))"
if ((ratio <= 120)); then
  echo "goal within 1.2x: met"
else
  echo "goal within 1.2x: missed"
  exit 1
fi
