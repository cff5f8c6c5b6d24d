#!/usr/bin/env bash
# Installs the build tree under a temporary prefix and checks what a desktop
# user needs: the programs, the link map beside dorvik, valid desktop entries
# for the window and the trace viewer whose windows they match, the icons they
# name, and AppStream metainfo that validates.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() {
  if [[ ! -e "$prefix/$1" ]]; then
    echo "missing after install: $1"
    status=1
  fi
}
for program in dorvik dorvikctl gemsim traceview; do
  expect "bin/$program"
  [[ -x "$prefix/bin/$program" ]] || { echo "not executable: bin/$program"; status=1; }
done
expect bin/dorvik.map
expect share/applications/dorvik.desktop
expect share/icons/hicolor/scalable/apps/dorvik.svg
# The names a first start copies to the user's folder: the 16 of the layout.
expect share/dorvik/gem.dat
if [[ -e "$prefix/share/dorvik/gem.dat" ]]; then
  [[ "$(wc -l <"$prefix/share/dorvik/gem.dat")" == 16 ]] || { echo "share/dorvik/gem.dat does not hold 16 names"; status=1; }
  head -n1 "$prefix/share/dorvik/gem.dat" | grep -q '^radio is present' || { echo "share/dorvik/gem.dat: not the layout's names"; status=1; }
fi
for page in dorvik dorvikctl gemsim traceview; do
  expect "share/man/man1/$page.1.gz"
done

expect share/applications/dorvik-traceview.desktop
expect share/bash-completion/completions/dorvikctl
# The PNG sizes icon themes look up, each of its own size.
for size in 16 24 32 48 64 128 256; do
  icon="share/icons/hicolor/${size}x${size}/apps/dorvik.png"
  expect "$icon"
  [[ ! -e "$prefix/$icon" ]] || file "$prefix/$icon" | grep -q "PNG image data, $size x $size," ||
    { echo "$icon: $(file -b "$prefix/$icon")"; status=1; }
done
# The AppStream metainfo, checked as software centres read it: alone, and
# with the desktop entry and icons it names.
expect share/metainfo/org.dorvik.Dorvik.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.dorvik.Dorvik.metainfo.xml" >/dev/null ||
    { appstreamcli validate --no-net "$prefix/share/metainfo/org.dorvik.Dorvik.metainfo.xml"; status=1; }
  appstreamcli validate-tree --no-net "$prefix" >/dev/null ||
    { appstreamcli validate-tree --no-net "$prefix"; status=1; }
else
  echo "appstreamcli not found (package appstream)"
  status=1
fi

if command -v desktop-file-validate >/dev/null; then
  for entry in dorvik dorvik-traceview; do
    desktop-file-validate "$prefix/share/applications/$entry.desktop" || status=1
  done
else
  echo "desktop-file-validate not found (package desktop-file-utils)"
  status=1
fi
grep -qx 'Icon=dorvik' "$prefix/share/applications/dorvik.desktop" || { echo "desktop entry names another icon"; status=1; }
grep -qx 'Exec=dorvik' "$prefix/share/applications/dorvik.desktop" || { echo "desktop entry starts another program"; status=1; }
grep -qx 'Exec=traceview' "$prefix/share/applications/dorvik-traceview.desktop" || { echo "the viewer's entry starts another program"; status=1; }

# A desktop matches a window to its menu entry by the window's class: dorvik's
# is the entry's name, the viewer's the entry's StartupWMClass.
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null; then
  cat >"$prefix/wm-class.sh" <<'CLASS'
#!/usr/bin/env bash
# Its own folders: an installed window's first start writes the user's gem.dat.
scratch="$(mktemp -d)"
XDG_RUNTIME_DIR="$scratch" XDG_CONFIG_HOME="$scratch" DORVIK_COM1=/nonexistent \
  DORVIK_COM2=/nonexistent DORVIK_COM3=/nonexistent DORVIK_COM4=/nonexistent "$1" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
  id="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)" && [[ -n "$id" ]] && break
  sleep 0.1
done
[[ -n "${id:-}" ]] && xprop -id "$id" WM_CLASS | sed -E 's/.*= "([^"]*)", "([^"]*)"/\1 \2/'
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
rm -rf "$scratch"
exit 0
CLASS
  chmod +x "$prefix/wm-class.sh"
  class="$(xvfb-run -a "$prefix/wm-class.sh" "$prefix/bin/dorvik")"
  [[ " $class " == *" dorvik "* ]] || { echo "dorvik's window class \"$class\" is not its entry's name"; status=1; }
  wm_class="$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/dorvik-traceview.desktop")"
  class="$(xvfb-run -a "$prefix/wm-class.sh" "$prefix/bin/traceview")"
  [[ " $class " == *" $wm_class "* ]] || { echo "the viewer's window class \"$class\" is not StartupWMClass=$wm_class"; status=1; }
fi
exit $status
