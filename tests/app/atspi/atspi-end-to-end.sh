#!/usr/bin/env bash
# Runs screen-reader.py (or, with --orca, orca-speech.py: the real screen
# reader listening; with --kill-mid-write, kill-mid-write.py; with --unknown,
# unknown-flags.py: the rows while the flags are not known) on a private
# session bus under a virtual X server.
# Skips (exit 77) only when a program it needs is not installed;
# scripts/install-deps.sh installs them all.
# Usage: atspi-end-to-end.sh [--orca | --orca-desk | --kill-mid-write | --unknown] DORVIK GEMSIM
#        [DORVIKCTL]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
script=screen-reader.py
if [[ ${1:-} == --orca ]]; then
  script=orca-speech.py
  shift
elif [[ ${1:-} == --kill-mid-write ]]; then
  script=kill-mid-write.py
  shift
elif [[ ${1:-} == --orca-desk ]]; then
  script=orca-desk.py
  shift
elif [[ ${1:-} == --unknown ]]; then
  script=unknown-flags.py
  shift
fi

skip() {
  echo "SKIP: $1 is not installed (scripts/install-deps.sh installs it)"
  exit 77
}
[[ $script != orca-*.py ]] || command -v orca >/dev/null || skip "orca (package orca)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session (package dbus)"
command -v xvfb-run >/dev/null || skip "xvfb-run (package xvfb)"
[[ -x /usr/libexec/at-spi-bus-launcher ]] || skip "at-spi-bus-launcher (package at-spi2-core)"
[[ -x /usr/libexec/at-spi2-registryd ]] || skip "at-spi2-registryd (package at-spi2-core)"
# The system's Python: python3-gi and the Atspi typelib belong to it.
python=/usr/bin/python3
[[ -x $python ]] || python=$(command -v python3) || skip "python3"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
  2>/dev/null || skip "the Atspi library for Python (packages python3-gi, gir1.2-atspi-2.0)"

# The X server first: the services the session bus starts must find it.
exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  "$python" "$here/$script" "$@"
