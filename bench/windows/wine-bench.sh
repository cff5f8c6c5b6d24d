#!/usr/bin/env bash
# The Windows programs under wine, headless (run after scripts/test-windows.sh,
# whose build-win/ and Qt for MinGW in build-qt/ it uses):
#   - dorvik.exe from its start to its first paint against a Qt hello window
#     built the same way (goal: at most 1.5x). "First paint": the window is
#     mapped and shows more than its background (a screenshot of it has more
#     than one colour). COM2 is gemsim, so dorvik.exe opens its port as usual.
#   - dorvikctl.exe read against gemsim, process start included, against the
#     design bound of a read, 0.8 s (goal: at most 1.1x, 0.88 s); beside it
#     dorvikctl.exe --version, the cost of starting a process under wine.
# Medians of RUNS runs each, alternating, with the wine server kept running.
# Usage: bench/windows/wine-bench.sh [Linux build dir] [runs]    (default: build 7)
# Exit status 1 when a goal is missed, 2 when a run fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT="$PWD"
LINUX_BUILD="${1:-build}"
RUNS="${2:-7}"
WIN_BUILD="$ROOT/build-win"
QT_DIR="$ROOT/build-qt/qt-6.4.2-mingw-w64-x86_64"
HELLO_BUILD="$ROOT/build-win-hello"
BOUND_MS=800

if [[ "${1:-}" != "--under-xvfb" ]]; then
    [[ -x "$WIN_BUILD/bin/dorvik.exe" && -d "$QT_DIR" ]] ||
        { echo "run scripts/test-windows.sh first (build-win, build-qt)" >&2; exit 2; }
    cmake -S bench/windows/hello -B "$HELLO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$QT_DIR" -DQT_HOST_PATH=/usr >/dev/null
    cmake --build "$HELLO_BUILD" >/dev/null
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --under-xvfb \
        "$(cd "$LINUX_BUILD/bin" && pwd)/gemsim" "$RUNS"
fi

GEMSIM="$2"
RUNS="$3"
export PATH="/usr/lib/wine:$PATH" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$WIN_BUILD/bench-wineprefix"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
    wineserver -k 2>/dev/null || true
    if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Both programs from one folder with the same DLLs: the unpacked ZIP.
(cd "$work" && cmake -E tar xf "$(ls "$WIN_BUILD"/dorvik-*-windows-x86_64.zip)")
app="$(ls -d "$work"/dorvik-*-windows-x86_64)"
cp "$HELLO_BUILD/hello.exe" "$app/"

rm -rf "$WINEPREFIX"
wine64 wineboot --init 2>/dev/null
wineserver -w
mkfifo "$work/sim-out"
"$GEMSIM" >"$work/sim-out" &
sim_pid=$!
exec 3<"$work/sim-out"
read -r pty <&3
for n in 1 2 3 4; do
    target="/nonexistent/dorvik-bench-com$n"
    if ((n == 2)); then target="$pty"; fi
    wine64 reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$target" /f >/dev/null
done
wineserver -w
wineserver -p # kept running: every run starts with a warm server, as on a desktop
wine64 reg query 'HKLM\Software\Wine\Ports' >/dev/null
for n in 1 2 3 4; do
    case "$(readlink "$WINEPREFIX/dosdevices/com$n" || true)" in
    /dev/ttyS*) echo "COM$n is the machine's own port" >&2; exit 2 ;;
    esac
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Milliseconds from the start of $1 until its window titled $2 shows more than one colour.
start_to_paint() {
    local exe="$1" title="$2" start w i
    start=$(now_ms)
    wine64 "$app/$exe" >/dev/null 2>&1 &
    local pid=$!
    for ((i = 0; i < 3000; i++)); do
        w="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)"
        if [[ -n "$w" ]] && (($(import -window "$w" -format '%k' info: 2>/dev/null || echo 0) > 1)); then
            echo $(($(now_ms) - start))
            wine64 taskkill /im "$exe" >/dev/null 2>&1 || true
            wait "$pid" 2>/dev/null || true
            return 0
        fi
        sleep 0.005
    done
    echo "no window $title from $exe" >&2
    return 1
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

hello=() dorvik=() reads=()
start_to_paint hello.exe Hello >/dev/null || exit 2 # warm-up: the DLLs in the page cache
for ((r = 0; r < RUNS; r++)); do
    hello+=("$(start_to_paint hello.exe Hello)") || exit 2
    dorvik+=("$(start_to_paint dorvik.exe Dorvik)") || exit 2
done
wine64 "$app/dorvikctl.exe" read >/dev/null || { echo "dorvikctl.exe read failed" >&2; exit 2; }
starts=()
for ((r = 0; r < RUNS; r++)); do
    start=$(now_ms)
    wine64 "$app/dorvikctl.exe" --version >/dev/null
    starts+=($(($(now_ms) - start)))
done
for ((r = 0; r < RUNS; r++)); do
    start=$(now_ms)
    wine64 "$app/dorvikctl.exe" read >/dev/null || { echo "dorvikctl.exe read failed" >&2; exit 2; }
    reads+=($(($(now_ms) - start)))
done

h=$(printf '%s\n' "${hello[@]}" | median)
d=$(printf '%s\n' "${dorvik[@]}" | median)
c=$(printf '%s\n' "${reads[@]}" | median)
echo "Qt hello start to first paint, $RUNS runs (ms): ${hello[*]}  median $h"
echo "dorvik.exe start to first paint, $RUNS runs (ms): ${dorvik[*]}  median $d"
echo "dorvikctl.exe read, $RUNS runs (ms): ${reads[*]}  median $c"
v=$(printf '%s\n' "${starts[@]}" | median)
echo "dorvikctl.exe --version (wine and process start alone), $RUNS runs (ms): ${starts[*]}  median $v"
echo "the read without the process start: $((c - v)) ms"
status=0
ratio=$(awk -v a="$d" -v b="$h" 'BEGIN { printf "%.2f", a / b }')
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }'; then verdict=met; else verdict=missed; status=1; fi
echo "dorvik.exe over the Qt hello: ${ratio}x (goal at most 1.5x): $verdict"
ratio=$(awk -v a="$c" -v b="$BOUND_MS" 'BEGIN { printf "%.2f", a / b }')
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.1) }'; then verdict=met; else verdict=missed; status=1; fi
echo "dorvikctl.exe read over the design bound of $BOUND_MS ms: ${ratio}x (goal at most 1.1x): $verdict"
exit "$status"
