#!/usr/bin/env bash
# Runs orca-speech.py (the real screen reader, Orca, listening to dorvik) on a
# private session bus under a virtual X server. Skips (exit 77) only when a
# program it needs is not installed; scripts/install-deps.sh installs them.
# Usage: orca-end-to-end.sh DORVIK GEMSIM [LOG]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

skip() {
  echo "SKIP: $1 is not installed (scripts/install-deps.sh installs it)"
  exit 77
}
command -v orca >/dev/null || skip "orca (package orca)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session (package dbus)"
command -v xvfb-run >/dev/null || skip "xvfb-run (package xvfb)"
[[ -x /usr/libexec/at-spi-bus-launcher ]] || skip "at-spi-bus-launcher (package at-spi2-core)"
[[ -x /usr/libexec/at-spi2-registryd ]] || skip "at-spi2-registryd (package at-spi2-core)"
python=/usr/bin/python3
[[ -x $python ]] || python=$(command -v python3) || skip "python3"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
  2>/dev/null || skip "the Atspi library for Python (packages python3-gi, gir1.2-atspi-2.0)"

exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  "$python" "$here/orca-speech.py" "$@"
