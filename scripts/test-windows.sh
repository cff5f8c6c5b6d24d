#!/usr/bin/env bash
# Builds the parts of Dorvik that have Windows code and need no Qt (trace
# sender and record, map reader, path rules, the COM port's name rule and
# queue call, the frame format, the exit chain) for Windows with mingw-w64, as
# the project tests/windows/ with the toolchain file cmake/mingw-w64-x86_64.cmake,
# and runs the test program under wine, headless, in a fresh wine prefix. COM1
# is a pseudo-terminal with gemsim behind it.
#
# The program is linked at two image bases; the build writes the map beside
# each with mapgen built for this machine (the cross build's own step). Both
# maps must be the same, agree with objdump's reading of the executable, and
# label every call site's record under wine.
# Usage: scripts/test-windows.sh [Linux build dir, for gemsim and map_vs_objdump]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
LINUX_BUILD="${1:-build}"
OUT="$ROOT/build-windows"
EXE="$OUT/windows_tests.exe"
REBASED="$OUT/windows_tests_rebased.exe"
IMAGE_BASE=0x140000000
OTHER_IMAGE_BASE=0x10000000
CALL_SITES_CASE="trace labels every call site from the program's own map"
# Debian keeps the wine loader and server out of PATH.
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="$OUT/wineprefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installer: nothing here needs them, and their prompts would wait.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Runs under xvfb-run: the steps that start wine. One X server for all of
# them, since a wineserver started without a display makes later windows fail.
if [[ "${1:-}" == "--under-xvfb" ]]; then
    GEMSIM="$2"
    gemsim_pid=""
    cleanup() {
        wineserver -k 2>/dev/null || true
        if [[ -n "$gemsim_pid" ]]; then kill "$gemsim_pid" 2>/dev/null || true; fi
    }
    trap cleanup EXIT

    wine64 wineboot --init
    wineserver -w

    # The bus converter behind COM1. Wine maps COM1 from the registry when it
    # starts (a link in dosdevices alone is rewritten then).
    coproc GEMSIM_OUT { exec "$GEMSIM"; }
    gemsim_pid=$GEMSIM_OUT_PID
    read -r -t 20 pty <&"${GEMSIM_OUT[0]}"
    wine64 reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$pty" /f >/dev/null
    wineserver -w

    # UTC whatever the zone says: a zone 5:45 ahead of UTC, and a clock from outside wine.
    status=0
    TZ=Asia/Kathmandu timeout 300 wine64 "$EXE" --unix-time "$(date -u +%s)" \
        --image-base "$IMAGE_BASE" || status=$?
    wineserver -w
    echo "The same program at image base $OTHER_IMAGE_BASE:"
    timeout 300 wine64 "$REBASED" --only "$CALL_SITES_CASE" --image-base "$OTHER_IMAGE_BASE" ||
        status=$?
    wineserver -w
    exit "$status"
fi

scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 xvfb xauth tzdata \
    cmake pkg-config libdwarf-dev libelf-dev

# gemsim and map_vs_objdump come from the Linux build (.ci/run has built them already).
if [[ ! -x "$LINUX_BUILD/bin/gemsim" || ! -x "$LINUX_BUILD/bin/map_vs_objdump" ]]; then
    cmake -S . -B "$LINUX_BUILD" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
    cmake --build "$LINUX_BUILD" --target gemsim map_vs_objdump -j"$(nproc)"
fi
GEMSIM="$(cd "$LINUX_BUILD/bin" && pwd)/gemsim"
MAP_VS_OBJDUMP="$(cd "$LINUX_BUILD/bin" && pwd)/map_vs_objdump"

echo "Building $EXE and $REBASED"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S tests/windows -B "$OUT" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DDORVIK_TEST_IMAGE_BASE="$IMAGE_BASE" -DDORVIK_TEST_OTHER_IMAGE_BASE="$OTHER_IMAGE_BASE" \
    "${launcher[@]}" >/dev/null
cmake --build "$OUT" -j"$(nproc)"

# The maps the build wrote: the same at both image bases, and what objdump
# reads from the executable.
cmp "$OUT/windows_tests.map" "$OUT/windows_tests_rebased.map"
echo "The maps at image bases $IMAGE_BASE and $OTHER_IMAGE_BASE are the same"
"$MAP_VS_OBJDUMP" x86_64-w64-mingw32-objdump "$EXE" "$OUT/windows_tests.map"
"$MAP_VS_OBJDUMP" x86_64-w64-mingw32-objdump "$REBASED" "$OUT/windows_tests_rebased.map"

# A fresh prefix every run: nothing of an earlier run can make a check pass.
rm -rf "$WINEPREFIX"
echo "Running $EXE under wine"
xvfb-run -a "$0" --under-xvfb "$GEMSIM"
