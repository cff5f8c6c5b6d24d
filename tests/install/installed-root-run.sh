#!/usr/bin/env bash
# The unpacked Debian package (<root>/usr/...) run as root, as `sudo dorvikctl
# read` and a window started by root do: dorvikctl reads, sets and lists the
# history against gemsim, and the window starts and reads (F5) under Xvfb.
# Root may write into the package's folders; nothing under usr/ may change,
# and gem.dat (the installed names) and the history land in root's own
# ~/.config/dorvik. Not root: rerun as root in a user namespace (unshare -r),
# where the unpacked files are root's and so writable to "root" as /usr is.
# Usage: installed-root-run.sh <unpacked package root>
set -euo pipefail
root="$(cd "$1" && pwd)"
if [[ "$(id -u)" != 0 ]]; then
  if unshare -r true 2>/dev/null; then exec unshare -r "$0" "$@"; fi
  echo "SKIP: neither root nor a user namespace (unshare -r)"
  exit 0
fi

work="$(mktemp -d)"
sim_pid=""
window_pid=""
cleanup() {
  [[ -n "$window_pid" ]] && kill "$window_pid" 2>/dev/null || true
  [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# As dpkg leaves them: folders 0755, files 0644 or 0755 (root writes anyway).
chmod -R go-w "$root/usr"
listing() { (cd "$root" && find usr -printf '%p %y %s %m %T@\n' | sort); }
listing >"$work/before"

export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME
user_files="$HOME/.config/dorvik"

mkfifo "$work/sim.out"
"$root/usr/bin/gemsim" >"$work/sim.out" &
sim_pid=$!
exec 3<"$work/sim.out"
read -r pty <&3 || { echo "gemsim did not start"; exit 1; }
export DORVIK_COM1="$work/no-com1" DORVIK_COM2="$pty" DORVIK_COM3="$work/no-com3" \
       DORVIK_COM4="$work/no-com4"

ctl() { "$root/usr/bin/dorvikctl" "$@" </dev/null >>"$work/ctl.txt" 2>&1 || fail "dorvikctl $* (exit $?): $(tail -3 "$work/ctl.txt")"; }
ctl read
ctl set 3 on
ctl history

if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  # The window: its first start copies the installed names; F5 reads the
  # flags, which goes into the history.
  cat >"$work/window.sh" <<'WINDOW'
#!/usr/bin/env bash
set -u
QT_QPA_PLATFORM=xcb "$1" >"$2/window.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  id="$(xdotool search --name '^Dorvik' 2>/dev/null | head -1)" && [[ -n "$id" ]] && break
  sleep 0.1
done
[[ -n "${id:-}" ]] || { echo "no window"; kill "$pid"; exit 1; }
before="$(grep -c '' "$3" 2>/dev/null || echo 0)"
xdotool windowfocus --sync "$id" key F5 2>/dev/null || xdotool key --window "$id" F5
for _ in $(seq 100); do
  [[ "$(grep -c '' "$3" 2>/dev/null || echo 0)" -gt "$before" ]] && break
  sleep 0.1
done
after="$(grep -c '' "$3" 2>/dev/null || echo 0)"
kill "$pid"; wait "$pid" 2>/dev/null
[[ "$after" -gt "$before" ]] || { echo "the window's read reached no history"; exit 1; }
WINDOW
  chmod +x "$work/window.sh"
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/window.sh" "$root/usr/bin/dorvik" "$work" \
    "$user_files/gem-history.log" || fail "the window as root: $(cat "$work/window.log" 2>/dev/null)"
else
  echo "the window not tried: xvfb-run or xdotool missing"
fi

listing >"$work/after"
diff "$work/before" "$work/after" >"$work/changed" || fail "root's runs changed the package's files: $(cat "$work/changed")"
cmp -s "$user_files/gem.dat" "$root/usr/share/dorvik/gem.dat" || [[ ! -e "$user_files/gem.dat" ]] ||
  fail "$user_files/gem.dat is not the installed names"
[[ -s "$user_files/gem-history.log" ]] || fail "no history in $user_files"
grep -qP '\twrite\t' "$user_files/gem-history.log" || fail "the set is not in the history: $(cat "$user_files/gem-history.log")"
exit $status
