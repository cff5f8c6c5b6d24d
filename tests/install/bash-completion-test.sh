#!/usr/bin/env bash
# dorvikctl's bash completion, run as bash runs it: COMP_WORDS and COMP_CWORD
# set for a command line, the function called, COMPREPLY compared. Row names
# come from the gem.dat beside a copy of dorvikctl in a folder of its own
# (Windows-1252 names among them); /dev/serial/by-id is a folder of our own
# in a private mount namespace when one can be made.
# Usage: bash-completion-test.sh <source dir> <bin dir>
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
bin="$(cd "$2" && pwd)"

if [[ "${3:-}" != --in-namespace ]]; then
  # A serial device by id, seen only by this test.
  if unshare -rm true 2>/dev/null; then
    staging="$(mktemp -d)"
    trap 'rm -rf "$staging"' EXIT
    unshare -rm bash -c '
      set -e
      mkdir -p "$1/host-dev"
      mount --rbind /dev "$1/host-dev"
      mount -t tmpfs tmpfs /dev
      for f in null zero tty urandom; do touch "/dev/$f"; mount --bind "$1/host-dev/$f" "/dev/$f"; done
      ln -s /proc/self/fd /dev/fd
      mkdir -p /dev/serial/by-id
      touch /dev/ttyUSB7
      ln -s ../../ttyUSB7 /dev/serial/by-id/usb-Bus_Converter_A1-if00-port0
      exec "$0" "$2" "$3" --in-namespace' "$0" "$staging" "$source_dir" "$bin"
    exit
  fi
  echo "no private mount namespace: /dev/serial/by-id not tried"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
by_id=""
[[ -e /dev/serial/by-id/usb-Bus_Converter_A1-if00-port0 ]] && by_id=/dev/serial/by-id/usb-Bus_Converter_A1-if00-port0

cp "$bin"/dorvikctl "$work/"
# Rows 0 to 33: two names with blanks, one with a quote, one in the code page
# (“radio” in Windows-1252), an empty one; rows 32 and 33 cannot be set.
{
  printf 'radio is present\r\nradio volume\r\n\r\nO%sNeil option\r\n\x93heated\x94 seats\r\n' "'"
  for i in $(seq 5 31); do printf 'flag %02d\r\n' "$i"; done
  printf 'beyond one\r\nbeyond two\r\n'
} >"$work/gem.dat"
export PATH="$work:$PATH" DORVIK_COM1=/nonexistent DORVIK_COM2=/nonexistent \
       DORVIK_COM3=/nonexistent DORVIK_COM4=/nonexistent
source "$source_dir/packaging/dorvikctl.bash-completion"

status=0
# complete WORDS EXPECTED...: the words of the command line as bash splits
# them (quotes kept), separated by "|"; the last is the one completed.
complete_line() {
  local line="$1"
  shift
  IFS='|' read -r -a COMP_WORDS <<<"$line"
  [[ "$line" == *"|" ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _dorvikctl || true
  local got expected
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sort)"
  expected="$(printf '%s\n' "$@" | sort)"
  if [[ "$got" != "$expected" ]]; then
    echo "FAIL: '$line'"
    echo "  expected: $(tr '\n' ' ' <<<"$expected")"
    echo "  got:      $(tr '\n' ' ' <<<"$got")"
    status=1
  fi
}

complete_line "dorvikctl|" read set write history restore undo ports
complete_line "dorvikctl|re" read restore
complete_line "dorvikctl|--p" --port
complete_line "dorvikctl|--j" --json
complete_line "dorvikctl|read|--" --help --version --port --capture --json --yes --any-port
complete_line "dorvikctl|--port|" COM1 COM2 COM3 COM4 $by_id
complete_line "dorvikctl|-p|COM" COM1 COM2 COM3 COM4
if [[ -n "$by_id" ]]; then complete_line "dorvikctl|--port|/dev/serial/by-id/usb-B" "$by_id"; fi
complete_line "dorvikctl|--port|COM3|" read set write history restore undo ports
complete_line "dorvikctl|--port|COM3|s" set
complete_line "dorvikctl|set|1" 1 10 11 12 13 14 15 16 17 18 19
complete_line "dorvikctl|set|rad" 'radio\ is\ present' 'radio\ volume'
complete_line "dorvikctl|-p|COM1|set|radio\ v" 'radio\ volume'
complete_line "dorvikctl|set|\"radio i" 'radio is present'
complete_line "dorvikctl|set|'radio v" 'radio volume'
complete_line "dorvikctl|set|O" "O\\'Neil\\ option"
complete_line "dorvikctl|set|“" '“heated”\ seats'
complete_line "dorvikctl|set|be"
complete_line "dorvikctl|set|3|" on off
complete_line "dorvikctl|--port|COM2|set|'radio volume'|o" on off
complete_line "dorvikctl|set|3|on|"
complete_line "dorvikctl|read|"
exit $status
