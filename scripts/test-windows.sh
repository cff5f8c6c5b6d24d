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
#
# Then the whole program for Windows with the Qt for MinGW of ../shared/qt-mingw
# (build-win: dorvik.exe, dorvikctl.exe, traceview.exe, dorvik.map, the ZIP and
# the NSIS installer), run end to end under wine against gemsim on COM2: the
# window with the names of gem.dat (screenshot in build-win/artifacts), F5 and
# Return on a row, the trace records in traceview.exe labelled as the Linux
# build labels the same call sites, dorvikctl.exe read, set, ports and its
# console question, the programs' version information, manifests and icons,
# and the installer: its silent install, its Start-menu entries started as a
# user starts them, the user's files in %APPDATA%\Dorvik, and the uninstall.
# Usage: scripts/test-windows.sh [Linux build dir, for gemsim, mapgen, map_vs_objdump]   (default: build)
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

# Runs under xvfb-run: the end-to-end checks of the Windows program.
if [[ "${1:-}" == "--window-under-xvfb" ]]; then
    exec tests/windows/run-program-under-wine.sh "${@:2}"
fi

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
    for n in 2 3 4; do
        wine64 reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ \
            /d "/nonexistent/dorvik-test-com$n" /f >/dev/null
    done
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
    cmake ninja-build pkg-config libdwarf-dev libelf-dev nsis xdotool imagemagick python3 \
    qt6-base-dev qt6-base-dev-tools

# gemsim and map_vs_objdump come from the Linux build (.ci/run has built them already).
if [[ ! -x "$LINUX_BUILD/bin/gemsim" || ! -x "$LINUX_BUILD/bin/map_vs_objdump" ||
      ! -x "$LINUX_BUILD/bin/mapgen" || ! -f "$LINUX_BUILD/bin/dorvik.map" ||
      ! -f "$LINUX_BUILD/packaging/gem.dat" ]]; then
    cmake -S . -B "$LINUX_BUILD" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
    cmake --build "$LINUX_BUILD" -j"$(nproc)" \
        --target gemsim map_vs_objdump mapgen dorvik dorvik_installed_names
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

# The whole program, built with the Qt for MinGW.
QT_TARBALL="${DORVIK_QT_MINGW:-$ROOT/../shared/qt-mingw/qt-6.4.2-mingw-w64-x86_64.tar.xz}"
QT_DIR="$ROOT/build-qt/qt-6.4.2-mingw-w64-x86_64"
WIN_BUILD="$ROOT/build-win"
if [[ ! -f "$QT_TARBALL" ]]; then
    echo "test-windows.sh: no Qt for MinGW at $QT_TARBALL; set DORVIK_QT_MINGW to its tarball" >&2
    exit 1
fi
stamp="$(stat -c '%s %Y' "$QT_TARBALL")"
if [[ "$(cat "$ROOT/build-qt/unpacked-from" 2>/dev/null)" != "$stamp" ]]; then
    echo "Unpacking $QT_TARBALL"
    rm -rf "$ROOT/build-qt"
    mkdir -p "$ROOT/build-qt"
    tar -xJf "$QT_TARBALL" -C "$ROOT/build-qt"
    echo "$stamp" >"$ROOT/build-qt/unpacked-from"
fi
echo "Building dorvik.exe, dorvikctl.exe and traceview.exe in $WIN_BUILD"
# The README's cross build uses this folder too: keep the generator it was
# configured with (CMake refuses another one there), Ninja for a new folder.
generator=""
if [[ -f $WIN_BUILD/CMakeCache.txt ]]; then
  generator="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$WIN_BUILD/CMakeCache.txt")"
fi
cmake -S . -B "$WIN_BUILD" -G "${generator:-Ninja}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$QT_DIR" -DQT_HOST_PATH=/usr \
    -DDORVIK_HOST_MAPGEN="$(cd "$LINUX_BUILD/bin" && pwd)/mapgen" \
    -DDORVIK_LAYOUT_NAMES="$(cd "$LINUX_BUILD/packaging" && pwd)/gem.dat" >/dev/null
cmake --build "$WIN_BUILD" -j"$(nproc)"
"$MAP_VS_OBJDUMP" x86_64-w64-mingw32-objdump "$WIN_BUILD/bin/dorvik.exe" "$WIN_BUILD/bin/dorvik.map"
rm -f "$WIN_BUILD"/dorvik-*-windows-x86_64.*
(cd "$WIN_BUILD" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
ls -l "$WIN_BUILD"/dorvik-*-windows-x86_64.*

export WINEPREFIX="$WIN_BUILD/wineprefix"
rm -rf "$WINEPREFIX" "$WIN_BUILD/artifacts"
mkdir -p "$WIN_BUILD/artifacts"
echo "Running the Windows program under wine"
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --window-under-xvfb "$GEMSIM" "$WIN_BUILD" \
    "$(cd "$LINUX_BUILD/bin" && pwd)/dorvik.map" "$OUT/resource_info.exe"
