#!/usr/bin/env bash
# Brings every Debian package that building, running and testing Dorvik needs.
# Installs only what is missing, so a second run costs a few dpkg queries.
# Usage: scripts/install-deps.sh [package...]   (other packages than the project's)
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-serialport-dev libgl-dev libvulkan-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libdwarf-dev libelf-dev
  # the cross compiler: mapgen's tests read Windows executables it makes
  g++-mingw-w64-x86-64-posix
  xvfb xauth fonts-dejavu-core
  desktop-file-utils dpkg-dev lintian file scdoc man-db
  # the PNG icons drawn from the SVG, and the check of the AppStream metainfo
  librsvg2-bin appstream
  dbus at-spi2-core python3-gi gir1.2-atspi-2.0
  # the real screen reader, heard through its debug log in the end-to-end test
  orca
  # the fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizers' run time
  clang-16 libfuzzer-16-dev libclang-rt-16-dev
  # a small window manager: where windows open, title bar included, is tried under Xvfb with it
  openbox xdotool x11-utils
  # the styles a Debian desk gives Qt programs: the port chooser and the grey rows are tried in them
  adwaita-qt6 qt6-gtk-platformtheme qt6ct
)
if (($# > 0)); then PACKAGES=("$@"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
