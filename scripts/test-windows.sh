#!/usr/bin/env bash
# Builds the parts of Dorvik that have Windows code and need no Qt (trace
# sender and record, map reader, path rules, the COM port's name rule and
# queue call, the frame format, the exit chain) for Windows with mingw-w64, and
# runs their test program (tests/windows/) under wine, headless, in a fresh
# wine prefix. COM1 is a pseudo-terminal with gemsim behind it.
# Usage: scripts/test-windows.sh [Linux build dir, for gemsim]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
LINUX_BUILD="${1:-build}"
OUT="$ROOT/build-windows"
EXE="$OUT/windows_tests.exe"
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
    TZ=Asia/Kathmandu timeout 300 wine64 "$EXE" --unix-time "$(date -u +%s)" || status=$?
    wineserver -w
    exit "$status"
fi

scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 xvfb xauth tzdata

# gemsim comes from the Linux build (.ci/run has built it already).
if [[ ! -x "$LINUX_BUILD/bin/gemsim" ]]; then
    cmake -S . -B "$LINUX_BUILD" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
    cmake --build "$LINUX_BUILD" --target gemsim -j"$(nproc)"
fi
GEMSIM="$(cd "$LINUX_BUILD/bin" && pwd)/gemsim"

SOURCES=(
    trace/MapText.cpp trace/RangeList.cpp trace/TraceRecord.cpp trace/Trace.cpp
    platform/trace/TraceWindow.cpp platform/trace/TraceWindowWindows.cpp
    platform/os/ExitChain.cpp platform/os/RegularFileWindows.cpp platform/serial/ComPortWindows.cpp
    platform/serial/ComPortDriverQueueWindows.cpp
    app/FlagNamesFile.cpp platform/os/UserFolders.cpp platform/os/UserFoldersWindows.cpp
    buslink/Frame.cpp
    tests/windows/*.cpp
)
CXX=x86_64-w64-mingw32-g++-posix
if command -v ccache >/dev/null; then CXX="ccache $CXX"; fi
# As the Linux build: line information, and calls to Trace stay calls.
CXXFLAGS=(-std=c++20 -O2 -g -fno-optimize-sibling-calls -Wall -Wextra -I"$ROOT")

rm -rf "$OUT/obj"
echo "Building $EXE"
objects=()
pids=()
for src in "${SOURCES[@]}"; do
    obj="$OUT/obj/${src%.cpp}.o"
    mkdir -p "$(dirname "$obj")"
    objects+=("$obj")
    $CXX "${CXXFLAGS[@]}" -c "$src" -o "$obj" &
    pids+=("$!")
    if ((${#pids[@]} >= $(nproc))); then
        wait "${pids[0]}"
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do wait "$pid"; done
$CXX -static -o "$EXE" "${objects[@]}" -luser32

# A fresh prefix every run: nothing of an earlier run can make a check pass.
rm -rf "$WINEPREFIX"
echo "Running $EXE under wine"
xvfb-run -a "$0" --under-xvfb "$GEMSIM"
