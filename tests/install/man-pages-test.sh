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
  # Markup that scdoc did not take shows as it was written: "COM_n_", "*read*".
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -b)"
  stray="$(grep -nE '(^|[^[:alnum:]])_[[:alnum:](]|[[:alnum:])]_([^[:alnum:]]|$)|(^|[[:space:]])\*[[:alnum:]]|[[:alnum:]]\*([[:space:]]|$)' <<<"$text" || true)"
  [[ -z "$stray" ]] || { echo "$(basename "$page"): stray markup: $stray"; status=1; }
  grep -q '^SEE ALSO' <<<"$text" || { echo "$(basename "$page") has no SEE ALSO"; status=1; }
done
# dorvikctl(1) says where its files are and names the viewer.
text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$bin/../man/dorvikctl.1.gz" 2>/dev/null | col -b)"
grep -q '^FILES' <<<"$text" || { echo "dorvikctl(1) has no FILES"; status=1; }
sed -n '/^SEE ALSO/,$p' <<<"$text" | grep -q 'traceview(1)' || { echo "dorvikctl(1) does not name traceview(1)"; status=1; }
exit $status
