#!/usr/bin/env bash
# Times `dorvikctl set` end to end against gemsim: this build's, which writes
# the write's history line ahead (pending) and completes it in place, against
# a dorvikctl that appends the line once the outcome is known (a build of an
# earlier version, given as BASELINE). The two run in turn, each with a 1 KB
# history of its own. Goal: this build's mean within 1.02 times the baseline's.
# Usage: bench/dorvikctl/write-ahead-bench.sh [build dir] BASELINE [runs]
# Exit status 1 when the goal is missed, 2 when a run fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build}"
BASELINE="${2:?the dorvikctl of an earlier version to compare with}"
RUNS="${3:-20}"

source bench/dorvikctl/gemsim-behind-com2.sh

mkdir -p "$work/new" "$work/old"
cp "$BUILD_DIR"/bin/dorvikctl "$work/new/"
cp "$BASELINE" "$work/old/dorvikctl"
for side in new old; do
  for ((l = 0; l < 14; ++l)); do printf "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\n"; done >"$work/$side/gem-history.log"
  "$work/$side/dorvikctl" set 1 on >/dev/null || { echo "$side: dorvikctl set failed" >&2; exit 2; }
done

declare -A total=([new]=0 [old]=0)
for ((i = 0; i < RUNS; ++i)); do
  value=off
  if ((i % 2)); then value=on; fi
  for side in new old; do
    start=$(date +%s%N)
    "$work/$side/dorvikctl" set 1 "$value" >/dev/null ||
      { echo "$side: dorvikctl set failed (exit $?) on run $((i + 1))" >&2; exit 2; }
    total[$side]=$((total[$side] + ($(date +%s%N) - start) / 1000))
  done
done
new=$((total[new] / RUNS)) old=$((total[old] / RUNS))
echo "dorvikctl set, $RUNS runs each: written ahead ${new} us, appended after ${old} us"
# ratio in thousandths
ratio=$((new * 1000 / (old > 0 ? old : 1)))
echo "written ahead / appended after: $((ratio / 1000)).$(printf '%03d' $((ratio % 1000)))"
if ((ratio <= 1020)); then
  echo "goal within 1.02x: met"
else
  echo "goal within 1.02x: missed"
  exit 1
fi
