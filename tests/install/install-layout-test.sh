#!/usr/bin/env bash
# Installs the build tree under a temporary prefix and checks what a desktop
# user needs: the programs, the link map beside dorvik, a valid desktop entry
# and the icon it names.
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

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/dorvik.desktop" || status=1
else
  echo "desktop-file-validate not found (package desktop-file-utils)"
  status=1
fi
grep -qx 'Icon=dorvik' "$prefix/share/applications/dorvik.desktop" || { echo "desktop entry names another icon"; status=1; }
grep -qx 'Exec=dorvik' "$prefix/share/applications/dorvik.desktop" || { echo "desktop entry starts another program"; status=1; }
exit $status
