#!/usr/bin/env bash
# The Windows program end to end under wine, headless: run by
# scripts/test-windows.sh under xvfb-run in a fresh wine prefix ($WINEPREFIX),
# with gemsim on COM2 and COM1, COM3, COM4 on paths that do not exist.
#   - the ZIP, unpacked, runs: dorvik.exe shows its window with the names of
#     gem.dat (screenshot in <build>/artifacts);
#   - F5 starts the diagnostic and the rows show gemsim's flags (the history's
#     read line); Return on a row writes it and gemsim holds the new bit;
#   - traceview.exe receives the session's records, labelled as the Linux
#     build labels the same call sites;
#   - dorvikctl.exe read and set;
#   - the installer installs silently, the installed dorvik.exe starts, and
#     the uninstaller removes what it installed and leaves gem.dat and the history.
# Usage: run-program-under-wine.sh <gemsim> <Windows build dir> <Linux dorvik.map>
set -euo pipefail
GEMSIM="$1"
WIN_BUILD="$2"
LINUX_MAP="$3"
HERE="$(cd "$(dirname "$0")" && pwd)"
ART="$WIN_BUILD/artifacts"
WORK="$WIN_BUILD/wine-run"
DRIVE_C="$WINEPREFIX/drive_c"
rm -rf "$WORK"
mkdir -p "$WORK" "$ART"

background=()
cleanup() {
    wineserver -k 2>/dev/null || true
    local pid
    for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    import -window root "$ART/failure.png" 2>/dev/null || true
    exit 1
}
# COM1-COM4 of a wine prefix: COM2 the given pseudo-terminal, the others paths
# that do not exist, so nothing reaches the machine's own /dev/ttyS*. Wine
# makes the links at its next start; they are checked before any program runs.
map_com_ports() {
    local com2="$1" n
    for n in 1 2 3 4; do
        local target="/nonexistent/dorvik-test-com$n"
        if ((n == 2)); then target="$com2"; fi
        wine64 reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$target" /f >/dev/null
    done
    wineserver -w
    wine64 reg query 'HKLM\Software\Wine\Ports' >/dev/null
    wineserver -w
    for n in 1 2 3 4; do
        local link
        link="$(readlink "$WINEPREFIX/dosdevices/com$n" || true)"
        case "$link" in
        /dev/ttyS*) echo "COM$n of the wine prefix is the machine's $link" >&2; exit 1 ;;
        esac
    done
}

# Waits up to $2 seconds for the command $1 to succeed. The bounds are wide
# (wine and its programs start many times slower on a loaded machine); only
# a step that never comes waits them out.
wait_for() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Dark pixels in the port chooser's edit field of window $1: its text ("Comport 2").
chooser_dark_pixels() {
    import -window "$1" "$WORK/chooser.png" 2>/dev/null || { echo 0; return; }
    convert "$WORK/chooser.png" -crop 60x14+12+12 +repage -colorspace Gray \
        -threshold 50% -format '%[fx:int(w*h*(1-mean)+0.5)]' info: 2>/dev/null || echo 0
}

# The top-level window named exactly $1, once it exists.
window_named() {
    xdotool search --name "^$1\$" 2>/dev/null | head -1
}

# Whether a program named $1 runs in this wine prefix. Wine's tasklist lists
# nothing here; a wine program shows in ps by its Unix path, which for an
# installed program need not be the folder it was started from. Other wine runs
# on the machine (another build's) have programs of the same name: only the
# ones with our WINEPREFIX count.
running_here() {
    local pid
    for pid in $(pgrep -fi "/$1( |\$)"); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            return 0
        fi
    done
    return 1
}

# Ends the program $2 of the folder $1 the way closing its window does
# (WM_CLOSE), and waits for it: until it has ended, its files cannot be removed.
close_program() {
    wine64 taskkill /im "$2" >/dev/null 2>&1 || true
    wait_for "! running_here '$2'" 120 ||
        fail "$2 in $1 did not end: $(pgrep -fia "/$2( |\$)")"
}

wine64 wineboot --init
wineserver -w

# The converter and the GEM, with flags of their own; --state keeps every change.
STATE="$WORK/gem-state"
coproc GEMSIM_OUT { exec "$GEMSIM" --flags "A5 3C 00 00 00" --state "$STATE"; }
background+=("$GEMSIM_OUT_PID")
read -r -t 120 pty <&"${GEMSIM_OUT[0]}" || fail "gemsim printed no pseudo-terminal in 120 s"
map_com_ports "$pty"

# The ZIP runs where it is unpacked.
APP="$WORK/zip"
mkdir -p "$APP"
(cd "$APP" && cmake -E tar xf "$(ls "$WIN_BUILD"/dorvik-*-windows-x86_64.zip)")
APP="$(ls -d "$APP"/dorvik-*-windows-x86_64)"
HISTORY="$APP/gem-history.log"

echo "traceview.exe receives"
wine64 "$APP/traceview.exe" --print >"$WORK/trace.txt" 2>"$WORK/traceview-stderr.txt" &
background+=($!)
wait_for "grep -q 'receiving' '$WORK/trace.txt'" 180 ||
    fail "traceview.exe did not start: $(cat "$WORK/trace.txt" "$WORK/traceview-stderr.txt")"

echo "dorvik.exe shows its window"
wine64 "$APP/dorvik.exe" >"$WORK/dorvik-stdout.txt" 2>&1 &
background+=($!)
wait_for '[[ -n "$(window_named Dorvik)" ]]' 180 ||
    fail "no window named Dorvik: $(cat "$WORK/dorvik-stdout.txt")"
W="$(window_named Dorvik)"
# The first paint: the port chooser's text drawn.
wait_for '(($(chooser_dark_pixels "$W") > 20))' 120 ||
    fail "the window was never painted: $(chooser_dark_pixels "$W") dark pixels in the port chooser"
xdotool windowfocus --sync "$W" 2>/dev/null || xdotool windowfocus "$W"
import -window root "$ART/dorvik-under-wine.png"
[[ "$(xdotool search --name '^Dorvik$' | wc -l)" == 1 ]] ||
    fail "a message box beside the window (gem.dat not read, or COM2 not opened)"

echo "F5 reads the flags"
xdotool key F5
wait_for "grep -q \$'\\tread\\t' '$HISTORY' 2>/dev/null" 120 ||
    fail "F5 read nothing: $(cat "$HISTORY" 2>&1)"
grep $'\tread\t' "$HISTORY" | tail -1 | grep -q $'\tA5 3C 00 00 00' ||
    fail "the read did not show gemsim's flags: $(cat "$HISTORY")"
import -window root "$ART/dorvik-flags-under-wine.png"
import -window "$W" "$ART/dorvik-window-under-wine.png" # the README's picture
# The port chooser's text ("Comport 2") is drawn: dark pixels in its edit field
# (wine's GDI font engine left it blank).
dark="$(convert "$ART/dorvik-window-under-wine.png" -crop 60x14+12+12 +repage -colorspace Gray \
    -threshold 50% -format '%[fx:int(w*h*(1-mean)+0.5)]' info:)"
((dark > 20)) || fail "the port chooser shows no text ($dark dark pixels in its field)"

echo "Return on a row writes it"
# A click on the text of the second row selects it (the check box is not
# hit); Return writes that row's flag toggled.
xdotool mousemove --window "$W" 200 $((41 + 2 + 16 + 8)) click 1
xdotool key Return
wait_for "grep -q \$'\\twrite\\t.*\\tok' '$HISTORY'" 120 || fail "Return wrote nothing: $(cat "$HISTORY")"
written="$(grep $'\twrite\t' "$HISTORY" | tail -1 | sed 's/.*-> \([0-9A-F ]*\)\t.*/\1/')"
echo "written: $written"
[[ "$written" != "A5 3C 00 00" ]] || fail "the write changed no bit"
wait_for "grep -qi '$written' '$STATE'" 60 || fail "gemsim does not hold $written: $(cat "$STATE")"
import -window root "$ART/dorvik-written-under-wine.png"

close_program "$APP" dorvik.exe
close_program "$APP" traceview.exe
echo "trace records received:"
cat "$WORK/trace.txt"
grep -q $'\tSend: ' "$WORK/trace.txt" || fail "no trace record reached traceview.exe"
python3 "$HERE/compare_labels.py" "$WORK/trace.txt" "$LINUX_MAP" ||
    fail "the records are labelled otherwise than the Linux build labels the same call sites"

echo "dorvikctl.exe read and set"
wine64 "$APP/dorvikctl.exe" read >"$WORK/read.txt" 2>&1 || fail "dorvikctl.exe read: $(cat "$WORK/read.txt")"
cat "$WORK/read.txt"
grep -qi "$written" "$WORK/read.txt" || fail "dorvikctl.exe read shows other flags than $written"
grep -qF "$(head -1 "$APP/gem.dat" | tr -d '\r')" "$WORK/read.txt" ||
    fail "dorvikctl.exe read shows other names than gem.dat's"
# Row 0 the other way round.
if grep -qE '^ *0 +\[x\]' "$WORK/read.txt"; then to=off; else to=on; fi
wine64 "$APP/dorvikctl.exe" set 0 "$to" >"$WORK/set.txt" 2>&1 || fail "dorvikctl.exe set: $(cat "$WORK/set.txt")"
cat "$WORK/set.txt"
cp "$STATE" "$WORK/state-after-window"
wine64 "$APP/dorvikctl.exe" read >"$WORK/read-again.txt" 2>&1 || fail "dorvikctl.exe read after set"
if [[ $to == on ]]; then want='\[x\]'; else want='\[ \]'; fi
grep -qE "^ *0 +$want" "$WORK/read-again.txt" || fail "dorvikctl.exe set 0 $to did not take: $(cat "$WORK/read-again.txt")"

echo "The installer installs silently; the uninstaller leaves gem.dat and the history"
INSTALLER="$(ls "$WIN_BUILD"/dorvik-*-windows-x86_64.exe)"
# /D= must be the last argument, unquoted: wine quotes an argument with a blank.
wine64 "$INSTALLER" /S '/D=C:\DorvikTest' || fail "the installer failed"
wineserver -w
INSTALLED="$DRIVE_C/DorvikTest"
for f in dorvik.exe dorvik.map dorvikctl.exe traceview.exe gem.dat Qt6Core.dll platforms/qwindows.dll \
    libstdc++-6.dll LICENSE.txt licenses/README.txt Uninstall.exe; do
    [[ -f "$INSTALLED/$f" ]] || fail "the installer did not install $f"
done
wine64 "$INSTALLED/dorvik.exe" >/dev/null 2>&1 &
background+=($!)
wait_for '[[ -n "$(window_named Dorvik)" ]]' 180 || fail "the installed dorvik.exe shows no window"
import -window root "$ART/installed-dorvik-under-wine.png"
close_program "$INSTALLED" dorvik.exe
echo "the user's own line" >>"$INSTALLED/gem.dat"
echo "the user's history" >>"$INSTALLED/gem-history.log"
wine64 "$INSTALLED/Uninstall.exe" /S || fail "the uninstaller failed"
wait_for "[[ ! -e '$INSTALLED/dorvik.exe' ]]" 120 || fail "the uninstaller left dorvik.exe"
wineserver -w
left="$(cd "$INSTALLED" && find . -type f | sort | tr '\n' ' ')"
[[ "$left" == "./gem-history.log ./gem.dat " ]] || fail "after the uninstall: $left"
grep -q "the user's own line" "$INSTALLED/gem.dat" || fail "the uninstaller changed gem.dat"
echo "The Windows program passed under wine"
