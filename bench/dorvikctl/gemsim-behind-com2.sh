# Sourced by the dorvikctl benchmarks: checks that the build has dorvikctl and
# gemsim, makes a work folder ($work, removed at exit) and starts gemsim with
# DORVIK_COM2 pointed at its pseudo-terminal. Needs BUILD_DIR; GEMSIM_OPTIONS
# (an array) are passed on, and with GEMSIM_LOG set it logs to $work/gemsim.log.
for program in dorvikctl gemsim; do
  if [[ ! -x "$BUILD_DIR/bin/$program" ]]; then
    echo "$BUILD_DIR/bin/$program not found: build it first (cmake --build $BUILD_DIR --target $program)" >&2
    exit 2
  fi
done

work="$(mktemp -d)"
SIM_PID=""
cleanup() {
  if [[ -n "$SIM_PID" ]]; then kill "$SIM_PID" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/sim-out"
GEMSIM_OPTIONS=(${GEMSIM_OPTIONS[@]+"${GEMSIM_OPTIONS[@]}"})
if [[ -n "${GEMSIM_LOG:-}" ]]; then GEMSIM_OPTIONS+=(--log "$work/gemsim.log"); fi
"$BUILD_DIR/bin/gemsim" "${GEMSIM_OPTIONS[@]}" >"$work/sim-out" &
SIM_PID=$!
exec 3<"$work/sim-out"
read -r pty <&3 || { echo "gemsim did not start" >&2; exit 2; }
export DORVIK_COM2="$pty"
