#!/usr/bin/env bash
# Builds the Debian package of this build tree into a temporary folder and
# checks that its dependencies were taken from the binaries (the Qt serial port
# library is linked by dorvik alone) and that it holds what an install holds.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb="$(ls "$out"/*.deb)"

status=0
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6serialport6 libqt6widgets6 libc6; do
  [[ "$depends" == *"$lib"* ]] || { echo "Depends lacks $lib: $depends"; status=1; }
done
contents="$(dpkg-deb -c "$deb")"
for path in ./usr/bin/dorvik ./usr/bin/dorvik.map ./usr/share/applications/dorvik.desktop \
            ./usr/share/icons/hicolor/scalable/apps/dorvik.svg; do
  grep -q " $path\$" <<<"$contents" || { echo "package lacks $path"; status=1; }
done
exit $status
