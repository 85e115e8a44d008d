#!/usr/bin/env bash
# Checks the Debian package that `make package` built: lintian finds no
# error (every tag it reports is shown), the metadata is the project's, the
# files are in their places, the program is hardened as Debian's are, and
# unpacked from the package it finds its help file and takes a census.
#   check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

version=$(sed -n 's/^project(quilven VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$(ls "$build"/quilven_"$version"_*.deb)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "lintian $deb:"
lintian_code=0
timeout 300 lintian --fail-on error --display-info "$deb" >"$build/lintian.txt" 2>&1 ||
  lintian_code=$?
grep -v 'root privileges' "$build/lintian.txt" || echo "(no tags)"
[ "$lintian_code" -eq 0 ] || fail "lintian ends with $lintian_code"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quilven ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[[ "$(field Depends)" == *libc6* ]] || fail "no libc6 among the dependencies: $(field Depends)"
[ -n "$(field Description)" ] || fail "no description"

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected="./usr/bin/quilven
./usr/share/doc/quilven/changelog.gz
./usr/share/doc/quilven/copyright
./usr/share/man/man1/quilven.1.gz
./usr/share/quilven/quilven.HLP"
[ "$files" = "$expected" ] || fail "contents: $(echo $files)"

work=$(mktemp -d /tmp/quilven-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT
dpkg-deb --extract "$deb" "$work"
# Debian's hardening: lintian names none of it missing, and the program is
# a position-independent executable, bound at start, its relocations
# read-only, with fortified calls and the stack protector.
! grep -q 'hardening-' "$build/lintian.txt" || fail "lintian finds hardening missing"
program=$work/usr/bin/quilven
symbols=$(readelf --dyn-syms -W "$program")
grep -q 'Type: *DYN' <<<"$(readelf -h "$program")" || fail "not a position-independent executable"
grep -q 'BIND_NOW' <<<"$(readelf -d "$program")" || fail "no BIND_NOW"
grep -q 'GNU_RELRO' <<<"$(readelf -lW "$program")" || fail "no GNU_RELRO"
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "no stack protector"
grep -q ' __[a-z]*_chk' <<<"$symbols" || fail "no fortified calls"
run() { env -u HELPDIR timeout 30 setsid -w "$work/usr/bin/quilven" "$@" </dev/null; }
run | head -1 | grep -qF "QUILVEN $version - a census" || fail "the unpacked program shows no help"
run samples/letter.txt /T | grep -q '^ Total:  *284 chars' || fail "the unpacked program takes no census"

[ "$failures" -eq 0 ] && echo "package $deb: checked"
