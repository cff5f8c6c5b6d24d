#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of their
# own, and runs each for SECONDS from its seed corpus (tests/fuzz/corpus/NAME;
# new inputs go to the build folder, never into the tree). One line per
# target. A crash (or a hang of an input, or a leak) keeps its input under
# BUILD_DIR/crashes/NAME/ and makes the script exit 1: add that input to
# tests/fuzz/crashes/NAME/ with the fix, and every build runs it as a test.
# Usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR]
#   JOBS   compile jobs (default: the number of cores)
#   FUZZ_JOBS  targets run at once (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
BUILD_DIR="${2:-build-fuzz}"
JOBS="${JOBS:-$(nproc)}"
FUZZ_JOBS="${FUZZ_JOBS:-$(nproc)}"

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DDORVIK_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target dorvik_fuzz_targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The readers that take a file name get one of their own here.
export TMPDIR="$PWD/$BUILD_DIR/fuzz-tmp"
rm -rf "$TMPDIR" "$BUILD_DIR/fuzz-runs"
mkdir -p "$TMPDIR" "$BUILD_DIR/fuzz-runs"
# Crash inputs of earlier runs stay where they are; only this run's count.
started="$BUILD_DIR/fuzz-runs/started"
touch "$started"

# One target: its own working corpus (the seeds and what it finds), its log,
# and its crash inputs.
run_target() {
  local name=$1
  local exe="$BUILD_DIR/bin/fuzz_$name" work="$BUILD_DIR/fuzz-corpus/$name"
  local crashes="$BUILD_DIR/crashes/$name" log="$BUILD_DIR/fuzz-runs/$name.log"
  mkdir -p "$work" "$crashes"
  local status=0
  "$exe" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  local found
  found=$(find "$crashes" -type f -newer "$started" | sort)
  if [[ $status == 0 && -z $found ]]; then
    echo "fuzz target $name: ${runs:-0} runs, 0 crashes"
  else
    echo "fuzz target $name: ${runs:-?} runs, 1 crash (exit $status); input: ${found:-none saved}; log: $log"
    grep -m1 -E "ERROR: |runtime error|SUMMARY" "$log" || tail -5 "$log"
    return 1
  fi
}

targets=()
for exe in "$BUILD_DIR"/bin/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
failed=0
pids=()
names=()
for name in "${targets[@]}"; do
  run_target "$name" >"$BUILD_DIR/fuzz-runs/$name.line" &
  pids+=($!)
  names+=("$name")
  if ((${#pids[@]} >= FUZZ_JOBS)); then
    wait "${pids[0]}" || failed=1
    cat "$BUILD_DIR/fuzz-runs/${names[0]}.line"
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$BUILD_DIR/fuzz-runs/${names[$i]}.line"
done
exit $failed
