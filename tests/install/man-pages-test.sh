#!/usr/bin/env bash
# Every option a program lists in its --help is described in its manual page,
# and every page renders without a warning from man.
set -euo pipefail
source_dir="$1"
bin="$2"
status=0
for program in dorvikctl gemsim traceview; do
  page="$source_dir/docs/man/$program.1.scd"
  help="$("$bin/$program" --help 2>&1 || true)"
  # The options are those of the usage line and those that begin a line of the
  # listing; others named in a description (another program's) are not this
  # program's.
  options="$({ grep -iE '^usage:' <<<"$help" || true; grep -E -- '^ *(-[a-zA-Z], )?--[a-z]' <<<"$help" |
              sed -E 's/^ *(-[a-zA-Z], )?(--[a-z][a-z-]*).*/\2/' || true; } |
              grep -oE -- '--[a-z][a-z-]*' | sort -u || true)"
  [[ -n "$options" ]] || { echo "$program --help lists no option"; status=1; }
  for option in $options; do
    [[ "$option" == --help || "$option" == --version ]] && continue
    grep -qE -- "\\*${option}\\*" "$page" || { echo "$program(1) lacks $option"; status=1; }
  done
done
for page in "$bin"/../man/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)"
  [[ -z "$warnings" ]] || { echo "$(basename "$page"): $warnings"; status=1; }
done
exit $status
