#!/usr/bin/env bash
# The Windows program end to end under wine, headless: run by
# scripts/test-windows.sh under xvfb-run in a fresh wine prefix ($WINEPREFIX),
# with gemsim on COM2 and COM1, COM3, COM4 on paths that do not exist.
#   - the ZIP, unpacked, runs: dorvik.exe shows its window with the names of
#     gem.dat (screenshot in <build>/artifacts), and keeps its files beside it;
#   - F5 starts the diagnostic and the rows show gemsim's flags (the history's
#     read line); Return on a row writes it and gemsim holds the new bit;
#   - traceview.exe receives the session's records, labelled as the Linux
#     build labels the same call sites;
#   - dorvikctl.exe read and set; its help and `ports` speak of COM ports and
#     the Device Manager; undo and restore ask only a console, and a declined
#     undo leaves the next `undo --yes` free;
#   - every program and the installer carry their version information, the
#     programs their manifest and icons of their own; the ZIP its README.txt;
#   - the installer installs silently; its Start-menu entries start the window
#     and the viewer; the installed window keeps its files in %APPDATA%\Dorvik
#     and writes nothing into its install folder; installing again replaces
#     none of the user's files, and the uninstaller removes what it installed
#     and leaves them.
# Usage: run-program-under-wine.sh <gemsim> <Windows build dir> <Linux dorvik.map> <resource_info.exe>
set -euo pipefail
GEMSIM="$1"
WIN_BUILD="$2"
LINUX_MAP="$3"
RESOURCE_INFO="$4"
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

# The processes of this run's prefix that a Start-menu entry started from the
# install folder C:\DorvikTest: they show in ps by their Windows path, which
# another run's copy shares, so the prefix in their environment tells them apart.
started_from_install() {
    local pid
    for pid in $(pgrep -fi "DorvikTest.$1( |\$)"); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            echo "$pid"
        fi
    done
}

# Ends a program that a Start-menu entry started (WM_CLOSE), and waits for it.
close_started_program() {
    wine64 taskkill /im "$1" >/dev/null 2>&1 || true
    wait_for '[[ -z "$(started_from_install '"$1"')" ]]' 30 || fail "$1 did not end"
}

# The Windows name of a path under the Unix root (wine's drive Z:).
windows_path() {
    local path="${1//\//\\}"
    echo "Z:$path"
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

echo "dorvikctl.exe speaks of COM ports and the Device Manager"
wine64 "$APP/dorvikctl.exe" --help >"$WORK/help.txt" 2>&1 || fail "dorvikctl.exe --help: $(cat "$WORK/help.txt")"
grep -q "Device Manager" "$WORK/help.txt" || fail "dorvikctl.exe --help names no Device Manager"
if grep -n "/dev\|DORVIK_COM" "$WORK/help.txt"; then fail "dorvikctl.exe --help speaks of Linux devices"; fi
wine64 "$APP/dorvikctl.exe" ports >"$WORK/ports.txt" 2>&1 || fail "dorvikctl.exe ports: $(cat "$WORK/ports.txt")"
cat "$WORK/ports.txt"
grep -qF '  COM2  there, \Device\Serial' "$WORK/ports.txt" || fail "dorvikctl.exe ports does not show COM2 there"
if grep -n "/dev\|missing" "$WORK/ports.txt"; then fail "dorvikctl.exe ports speaks of Linux devices"; fi
wine64 "$APP/dorvikctl.exe" --json ports >"$WORK/ports.json" 2>&1 || fail "dorvikctl.exe --json ports: $(cat "$WORK/ports.json")"
python3 -c 'import json, sys
ports = json.load(open(sys.argv[1]))["com_ports"]
assert [p["name"] for p in ports] == ["COM1", "COM2", "COM3", "COM4"], ports
assert ports[1]["state"] == "present" and ports[1]["device"].startswith("\\Device\\"), ports[1]' \
    "$WORK/ports.json" || fail "dorvikctl.exe --json ports: $(cat "$WORK/ports.json")"

echo "dorvikctl.exe undo asks only a console; declined, it records nothing"
# Row 0 back as it was, a write of this run for undo to revert.
if [[ $to == on ]]; then back=off; else back=on; fi
wine64 "$APP/dorvikctl.exe" set 0 "$back" >"$WORK/set-back.txt" 2>&1 || fail "dorvikctl.exe set 0 $back: $(cat "$WORK/set-back.txt")"
lines_before="$(wc -l <"$HISTORY")"
status=0
wine64 "$APP/dorvikctl.exe" undo </dev/null >"$WORK/undo-file.txt" 2>&1 || status=$?
((status == 1)) && grep -q "answered on a console, and stdin is not one" "$WORK/undo-file.txt" ||
    fail "undo with a file as input: status $status, $(cat "$WORK/undo-file.txt")"
status=0
wine64 cmd /c "$(windows_path "$APP/dorvikctl.exe") undo < NUL" >"$WORK/undo-nul.txt" 2>&1 || status=$?
((status == 1)) && grep -q "answered on a console" "$WORK/undo-nul.txt" ||
    fail "undo < NUL: status $status, $(cat "$WORK/undo-nul.txt")"
status=0
python3 "$HERE/answer-on-console.py" n wine64 "$APP/dorvikctl.exe" undo >"$WORK/undo-declined.txt" || status=$?
cat "$WORK/undo-declined.txt"
((status == 0)) && grep -q "Nothing was written." "$WORK/undo-declined.txt" ||
    fail "undo declined on a console: status $status"
[[ "$(wc -l <"$HISTORY")" == "$lines_before" ]] || fail "the declined undo wrote into the history"
wine64 "$APP/dorvikctl.exe" undo --yes >"$WORK/undo.txt" 2>&1 || fail "undo --yes after a declined undo: $(cat "$WORK/undo.txt")"
cat "$WORK/undo.txt"
wine64 "$APP/dorvikctl.exe" read >"$WORK/read-undone.txt" 2>&1 || fail "dorvikctl.exe read after undo"
grep -qE "^ *0 +$want" "$WORK/read-undone.txt" || fail "undo --yes did not put row 0 back: $(cat "$WORK/read-undone.txt")"

echo "Version information, manifests and icons"
INSTALLER="$(ls "$WIN_BUILD"/dorvik-*-windows-x86_64.exe)"
for program in dorvik traceview dorvikctl installer; do
    file="$APP/$program.exe"
    [[ $program == installer ]] && file="$INSTALLER"
    wine64 "$RESOURCE_INFO" "$(windows_path "$file")" | tr -d '\r' >"$WORK/resources-$program.txt" ||
        fail "resource_info $program"
    for key in "ProductName=Dorvik" "ProductVersion=[0-9]" "FileVersion=[0-9]" "FileDescription=." \
        "CompanyName=." "LegalCopyright=Copyright" "Comments=.*GNU General Public License"; do
        grep -q "^$key" "$WORK/resources-$program.txt" || fail "$program has no $key: $(cat "$WORK/resources-$program.txt")"
    done
    [[ $program == installer ]] && continue
    grep -q "^OriginalFilename=$program.exe$" "$WORK/resources-$program.txt" || fail "$program: OriginalFilename"
    for mark in 'level="asInvoker"' 'PerMonitorV2' 'Microsoft.Windows.Common-Controls'; do
        grep '^manifest=' "$WORK/resources-$program.txt" | grep -qF "$mark" || fail "$program's manifest lacks $mark"
    done
    grep -m1 '^icon=' "$WORK/resources-$program.txt" >>"$WORK/icons.txt" || fail "$program has no icon"
done
[[ "$(sort -u "$WORK/icons.txt" | wc -l)" == 3 ]] || fail "the programs share an icon: $(cat "$WORK/icons.txt")"
grep -h "^FileDescription=" "$WORK"/resources-*.txt
echo "README.txt in the ZIP"
grep -qF '%APPDATA%\Dorvik' "$APP/README.txt" || fail "the ZIP's README.txt does not say where an installed Dorvik keeps its files"
grep -q $'\r$' "$APP/README.txt" || fail "the ZIP's README.txt has no CR LF line ends"

echo "The installer installs silently"
# /D= must be the last argument, unquoted: wine quotes an argument with a blank.
wine64 "$INSTALLER" /S '/D=C:\DorvikTest' || fail "the installer failed"
wineserver -w
INSTALLED="$DRIVE_C/DorvikTest"
for f in dorvik.exe dorvik.map dorvikctl.exe traceview.exe first-start/gem.dat Qt6Core.dll \
    platforms/qwindows.dll libstdc++-6.dll LICENSE.txt README.txt licenses/README.txt Uninstall.exe; do
    [[ -f "$INSTALLED/$f" ]] || fail "the installer did not install $f"
done
[[ ! -e "$INSTALLED/gem.dat" ]] || fail "the installer put a gem.dat into its install folder"
installed_files() { (cd "$INSTALLED" && find . -printf '%p %s %T@\n' | sort); }
installed_files >"$WORK/installed-before.txt"

echo "The Start-menu entries start the viewer and the window"
lnk_viewer="$(find "$DRIVE_C" -path '*Start Menu*' -name 'Dorvik trace viewer.lnk' | head -1)"
lnk_window="$(find "$DRIVE_C" -path '*Start Menu*' -name 'Dorvik.lnk' | head -1)"
[[ -n "$lnk_viewer" && -n "$lnk_window" ]] || fail "no Start-menu entries: $(find "$DRIVE_C" -name '*.lnk')"
echo "Start menu: $lnk_window, $lnk_viewer"
wine64 start /unix "$lnk_viewer" >"$WORK/start-viewer.txt" 2>&1 || fail "starting $lnk_viewer: $(cat "$WORK/start-viewer.txt")"
wait_for '[[ -n "$(window_named "Trace viewer")" ]]' 180 || fail "the trace viewer's Start-menu entry started no viewer"
wait_for '[[ -n "$(started_from_install traceview.exe)" ]]' 10 ||
    fail "the running viewer is not the installed one: $(pgrep -fai traceview)"
wine64 start /unix "$lnk_window" >"$WORK/start-window.txt" 2>&1 || fail "starting $lnk_window: $(cat "$WORK/start-window.txt")"
wait_for '[[ -n "$(window_named Dorvik)" ]]' 180 || fail "Dorvik's Start-menu entry started no window"
[[ -n "$(started_from_install dorvik.exe)" ]] || fail "the running window is not the installed one: $(pgrep -fai dorvik)"
W="$(window_named Dorvik)"
wait_for '(($(chooser_dark_pixels "$W") > 20))' 120 ||
    fail "the installed window was never painted: $(chooser_dark_pixels "$W") dark pixels in the port chooser"
import -window root "$ART/installed-dorvik-under-wine.png"
[[ "$(xdotool search --name '^Dorvik$' | wc -l)" == 1 ]] ||
    fail "a message box beside the installed window (gem.dat not copied, or COM2 not opened)"
USER_FILES="$(find "$DRIVE_C/users" -maxdepth 3 -type d -path '*/users/*/AppData/Roaming' ! -path '*/Public/*' | head -1)/Dorvik"
xdotool windowfocus --sync "$W" 2>/dev/null || xdotool windowfocus "$W"
xdotool key F5
wait_for "grep -q \$'\\tread\\t' '$USER_FILES/gem-history.log' 2>/dev/null" 30 ||
    fail "the installed window's read is not in $USER_FILES/gem-history.log"
close_started_program dorvik.exe
close_started_program traceview.exe
cmp "$USER_FILES/gem.dat" "$INSTALLED/first-start/gem.dat" ||
    fail "the first start did not copy the installed names to $USER_FILES"
installed_files >"$WORK/installed-after.txt"
diff "$WORK/installed-before.txt" "$WORK/installed-after.txt" ||
    fail "the installed Dorvik wrote into its install folder"
echo "The installed Dorvik keeps its files in $USER_FILES: $(ls "$USER_FILES" | tr '\n' ' ')"

echo "Installing again replaces none of the user's files; the uninstaller leaves them"
echo "the user's own line" >>"$USER_FILES/gem.dat"
printf 'an earlier version kept its names here\r\n' >"$INSTALLED/gem.dat"
cp "$USER_FILES/gem.dat" "$WORK/users-gem.dat"
cp "$USER_FILES/gem-history.log" "$WORK/users-history.log"
wine64 "$INSTALLER" /S '/D=C:\DorvikTest' || fail "installing again failed"
wineserver -w
cmp "$USER_FILES/gem.dat" "$WORK/users-gem.dat" || fail "installing again replaced the user's gem.dat"
grep -q "an earlier version kept" "$INSTALLED/gem.dat" || fail "installing again replaced the earlier gem.dat"
wine64 "$INSTALLED/Uninstall.exe" /S || fail "the uninstaller failed"
wait_for "[[ ! -e '$INSTALLED/dorvik.exe' ]]" 120 || fail "the uninstaller left dorvik.exe"
wineserver -w
left="$(cd "$INSTALLED" && find . -type f | sort | tr '\n' ' ')"
[[ "$left" == "./gem.dat " ]] || fail "after the uninstall: $left"
[[ -z "$(find "$DRIVE_C" -path '*Start Menu*' -name 'Dorvik*.lnk')" ]] || fail "the uninstaller left Start-menu entries"
cmp "$USER_FILES/gem.dat" "$WORK/users-gem.dat" || fail "the uninstaller changed the user's gem.dat"
cmp "$USER_FILES/gem-history.log" "$WORK/users-history.log" || fail "the uninstaller changed the user's history"

echo "The uninstaller, run as a user runs it, says what it keeps and where"
wine64 "$INSTALLER" /S '/D=C:\DorvikTest' || fail "installing a third time failed"
wineserver -w
# Wine's message box traces its text; Return takes the confirmation page, the box and the last page.
WINEDEBUG=trace+msgbox wine64 'C:\DorvikTest\Uninstall.exe' 2>"$WORK/uninstall-trace.txt" &
background+=($!)
wait_for '[[ -n "$(xdotool search --name "^Dorvik Uninstall" 2>/dev/null)" ]]' 60 || fail "the uninstaller shows no window"
xdotool windowfocus "$(xdotool search --name '^Dorvik Uninstall' | head -1)" 2>/dev/null || true
xdotool key Return
wait_for '(($(xdotool search --name "^Dorvik Uninstall" 2>/dev/null | wc -l) >= 2))' 60 ||
    fail "the uninstaller showed no message"
wait_for "grep -q MSGBOX_OnInit '$WORK/uninstall-trace.txt'" 30 || fail "the uninstaller's message did not open"
sleep 1 # until the box has the focus
import -window root "$ART/uninstaller-message-under-wine.png"
# The box's OK: focused by hand (wine gives the new box no X focus of its own).
for id in $(xdotool search --name '^Dorvik Uninstall$' | tac); do
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key Return
    if wait_for "[[ ! -e '$INSTALLED/dorvik.exe' ]]" 10; then break; fi
done
[[ ! -e "$INSTALLED/dorvik.exe" ]] || fail "the interactive uninstall left dorvik.exe"
sleep 1
for id in $(xdotool search --name '^Dorvik Uninstall' 2>/dev/null); do # the last page's Close
    xdotool windowfocus "$id" 2>/dev/null && xdotool key Return
done
said="$(grep -o 'MSGBOX_OnInit L".*"' "$WORK/uninstall-trace.txt" || true)"
echo "the uninstaller said: $said"
grep -qF '%APPDATA%\\Dorvik; the uninstaller leaves them there' <<<"$said" ||
    fail "the uninstaller did not say where the user's files stay: $said"
grep -qF 'an earlier version kept in C:\\DorvikTest stay there too' <<<"$said" ||
    fail "the uninstaller did not name the earlier version's files it keeps: $said"
wait_for '[[ -z "$(xdotool search --name "^Dorvik Uninstall" 2>/dev/null)" ]]' 30 ||
    fail "the uninstaller's last page did not close"
wineserver -w
left="$(cd "$INSTALLED" && find . -type f | sort | tr '\n' ' ')"
[[ "$left" == "./gem.dat " ]] || fail "after the interactive uninstall: $left"
echo "The Windows program passed under wine"
