#!/usr/bin/env bash
# `dorvikctl read` and `set` against a paced reference client (build/bin/
# paced_client: each byte in its slot at 10400 baud, the next request 55 ms
# after an answer), in turn on the same gemsim, which ignores any request
# sooner than 55 ms after its answer (--min-gap 55). Process start counts for
# both. Goals: dorvikctl's median within 1.15x of the client's for read and
# for set; no gap under 55 ms from an answer to the next request in gemsim's
# log, and no request ignored. The fixed 100 ms cycle (--poll-cycle) is timed
# beside them for comparison.
# Usage: bench/dorvikctl/pace-bench.sh [build dir] [runs]
# Exit status 1 when a goal is missed, 2 when a run fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build}"
RUNS="${2:-15}"
GOAL_RATIO=1.15
GAP_MS=55

if [[ ! -x "$BUILD_DIR/bin/paced_client" ]]; then
  echo "$BUILD_DIR/bin/paced_client not found: build it first" >&2
  exit 2
fi
GEMSIM_OPTIONS=(--min-gap "$GAP_MS")
GEMSIM_LOG=1
source bench/dorvikctl/gemsim-behind-com2.sh
unset DORVIKCTL_POLL_CYCLE
# A copy of the tool keeps the simulator's reads out of the build's history.
cp "$BUILD_DIR"/bin/dorvikctl* "$work/"
ctl="$work/dorvikctl"
client="$BUILD_DIR/bin/paced_client"

# Runs "$@" once and appends its milliseconds to the file $1.
timed() {
  local into="$1"
  shift
  local start=$(date +%s%N)
  "$@" >/dev/null || { echo "$* failed (exit $?)" >&2; exit 2; }
  echo $((($(date +%s%N) - start) / 1000000)) >>"$work/$into"
}
median() { sort -n "$work/$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

timed warmup "$ctl" read
timed warmup "$client" "$pty" read
for ((i = 0; i < RUNS; ++i)); do
  value=on
  if ((i % 2)); then value=off; fi
  timed ctl-read "$ctl" read
  timed ref-read "$client" "$pty" read
  timed ctl-set "$ctl" set 1 "$value"
  timed ref-set "$client" "$pty" set 1 "$value"
done
for ((i = 0; i < 3; ++i)); do
  timed poll-read "$ctl" --poll-cycle read
  timed poll-set "$ctl" --poll-cycle set 1 on
done

status=0
for what in read set; do
  c="$(median ctl-$what)" r="$(median ref-$what)" p="$(median poll-$what)"
  ratio="$(awk -v c="$c" -v r="$r" 'BEGIN { printf "%.2f", c / r }')"
  met="$(awk -v x="$ratio" -v g="$GOAL_RATIO" 'BEGIN { print (x <= g) ? "met" : "missed" }')"
  echo "$what: dorvikctl median $c ms, paced client $r ms, ratio $ratio (goal <= $GOAL_RATIO: $met); --poll-cycle $p ms"
  if [[ "$met" != met ]]; then status=1; fi
done

# Gaps from each answer (TX) to the request after it (RX), in gemsim's own milliseconds.
read -r gaps least short <<<"$(awk -v gap="$GAP_MS" '
  function ms(t) { split(t, p, ":"); return ((p[1] * 60 + p[2]) * 60 + p[3]) * 1000 }
  $2 == "TX" { answer = ms($1) }
  $2 == "RX" && answer != "" { d = ms($1) - answer; n++; if (least == "" || d < least) least = d; if (d < gap) short++; answer = "" }
  END { printf "%d %d %d\n", n, least, short }' "$work/gemsim.log")"
ignored="$(grep -c ignored "$work/gemsim.log" || true)"
echo "gemsim log: $gaps gaps from an answer to the next request, the least $least ms, $short under $GAP_MS ms; $ignored requests ignored"
if ((short > 0 || ignored > 0)); then status=1; fi
exit $status
