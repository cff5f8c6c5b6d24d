#!/usr/bin/env bash
# Builds the Debian package of this build tree into a temporary folder and
# checks that its dependencies were taken from the binaries (the Qt serial port
# library is linked by dorvik alone), that it holds what an install holds, that
# lintian finds nothing but the reasoned overrides (and no hardening tag even
# among its notes), and that the programs ship
# stripped with their debug symbols in the -dbgsym package while the link map
# still belongs to the shipped code; and that the installed programs run as
# root leave the package's folders untouched (installed-root-run.sh).
set -euo pipefail
build="$1"
flags="${2:-hardened}"   # "plain": a build without the package's hardening flags
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb="$(ls "$out"/dorvik_*.deb)"
ddeb="$(ls "$out"/dorvik-dbgsym_*.ddeb)"

status=0
fail() { echo "$*"; status=1; }
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6serialport6 libqt6widgets6 libc6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
contents="$(dpkg-deb -c "$deb")"
for path in ./usr/bin/dorvik ./usr/bin/dorvik.map ./usr/share/applications/dorvik.desktop \
            ./usr/share/icons/hicolor/scalable/apps/dorvik.svg \
            ./usr/share/icons/hicolor/48x48/apps/dorvik.png \
            ./usr/share/applications/dorvik-traceview.desktop \
            ./usr/share/metainfo/org.dorvik.Dorvik.metainfo.xml \
            ./usr/share/doc/dorvik/copyright ./usr/share/doc/dorvik/changelog.gz; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done

# lintian: no error and no warning; what it would say otherwise is listed in the
# package's overrides with a reason.
if command -v lintian >/dev/null; then
  report="$(lintian -I --tag-display-limit 0 "$deb" "$ddeb" 2>&1 || true)"
  findings="$(grep -E '^[EW]: ' <<<"$report" || true)"
  [[ -z "$findings" ]] || fail "lintian: $findings"
  if [[ $flags == hardened ]]; then
    hardening="$(grep -E '^[EWI]: .*hardening-' <<<"$report" || true)"
    [[ -z "$hardening" ]] || fail "lintian: $hardening"
  fi
else
  fail "lintian not found (package lintian)"
fi

# Stripped programs whose code is the build's own: the build id of the shipped
# dorvik is the one of build/bin/dorvik, whose map ships beside it unchanged,
# and the -dbgsym package holds that build id's symbols.
unpacked="$out/root"
dpkg-deb -x "$deb" "$unpacked"
for program in dorvik dorvikctl gemsim traceview; do
  file "$unpacked/usr/bin/$program" | grep -q ', stripped' || fail "$program ships unstripped"
done
build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }
id="$(build_id "$build/bin/dorvik")"
[[ "$(build_id "$unpacked/usr/bin/dorvik")" == "$id" ]] || fail "the shipped dorvik is not the built one"
cmp -s "$unpacked/usr/bin/dorvik.map" "$build/bin/dorvik.map" || fail "the shipped map differs from the built one"
debug_contents="$(dpkg-deb -c "$ddeb")"
modes="$(grep '\.debug$' <<<"$debug_contents" | awk '{print $1}' | sort -u)"
[[ "$modes" == "-rw-r--r--" ]] || fail "the .debug files are not 0644: $modes"
grep -q "usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$debug_contents" ||
  fail "the -dbgsym package lacks the symbols of dorvik ($id)"
# A purge removes the gem.dat and history that earlier versions wrote beside
# the programs (and a save's leftover); a remove keeps them.
control="$out/control"
dpkg-deb -e "$deb" "$control"
[[ -x "$control/postrm" ]] || fail "the package has no postrm"
purged="$out/purged"
for action in remove purge; do
  mkdir -p "$purged/usr/bin"
  touch "$purged/usr/bin/gem.dat" "$purged/usr/bin/gem-history.log" \
        "$purged/usr/bin/gem.dat.dorvik-save-AbC123.tmp" "$purged/usr/bin/other"
  DPKG_ROOT="$purged" sh "$control/postrm" "$action" || fail "postrm $action failed"
  left="$(cd "$purged/usr/bin" && ls | tr '\n' ' ')"
  if [[ $action == purge ]]; then want="other "; else want="gem-history.log gem.dat gem.dat.dorvik-save-AbC123.tmp other "; fi
  [[ "$left" == "$want" ]] || fail "after postrm $action: $left"
  rm -rf "$purged"
done

"$(dirname "$0")/installed-root-run.sh" "$unpacked" || fail "the installed programs run as root"
exit $status
