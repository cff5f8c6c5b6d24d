#!/usr/bin/env bash
# dorvikctl's one table of exit statuses, as --help prints it, is the one the
# manual page (EXIT STATUS: each status's text begins with its meaning) and the
# README (the "Exit status" table: each meaning begins its row) show: the same
# statuses, the same words.
# Usage: exit-status-table-test.sh <source dir> <bin dir>
set -euo pipefail
source_dir="$1"
bin="$2"
status=0
fail() { echo "FAIL: $*"; status=1; }

help="$("$bin/dorvikctl" --help)"
table="$(sed -n '/^Exit status:$/,$p' <<<"$help" | sed -nE 's/^  ([0-9]+)  (.*)$/\1\t\2/p')"
[[ -n "$table" ]] || { echo "FAIL: --help shows no table of exit statuses"; exit 1; }

# The manual page's EXIT STATUS: "*N*" then its text, tab-indented, up to the next section.
man_statuses="$(sed -n '/^# EXIT STATUS$/,/^# /p' "$source_dir/docs/man/dorvikctl.1.scd" |
                sed -nE 's/^\*([0-9]+)\*$/\1/p' | tr '\n' ' ')"
readme_rows="$(sed -n '/^| Exit status | Meaning |$/,/^$/p' "$source_dir/README.md" |
               sed -nE 's/^\| ([0-9]+) \| (.*) \|$/\1\t\2/p')"
[[ "$man_statuses" == "$(cut -f1 <<<"$table" | tr '\n' ' ')" ]] ||
  fail "dorvikctl(1) lists the statuses $man_statuses; --help: $(cut -f1 <<<"$table" | tr '\n' ' ')"
[[ "$(cut -f1 <<<"$readme_rows")" == "$(cut -f1 <<<"$table")" ]] ||
  fail "the README lists the statuses $(cut -f1 <<<"$readme_rows" | tr '\n' ' ')"

while IFS=$'\t' read -r number meaning; do
  text="$(sed -n '/^# EXIT STATUS$/,/^# /p' "$source_dir/docs/man/dorvikctl.1.scd" |
          sed -n "/^\\*$number\\*\$/,/^\$/p" | sed '1d' | tr -d '\t' | tr '\n' ' ')"
  [[ "${text,,}" == "${meaning,,}"* ]] || fail "dorvikctl(1), status $number: \"$text\" does not begin \"$meaning\""
  row="$(awk -F'\t' -v n="$number" '$1 == n { print $2 }' <<<"$readme_rows")"
  [[ "$row" == "$meaning"* ]] || fail "README, status $number: \"$row\" does not begin \"$meaning\""
done <<<"$table"
exit $status
