#!/usr/bin/env bash
# Installs the built program with the Makefile's install rule into a
# temporary tree, runs the installed program there without a terminal (its
# help file found in share/quilven, and a census), and uninstalls it again,
# once under DESTDIR and once under a PREFIX of its own.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
# Not the jobserver of a make that may have started this test.
unset MAKEFLAGS MAKELEVEL MFLAGS

work=$(mktemp -d /tmp/quilven-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL ($case_name): $*" >&2; failures=$((failures + 1)); }

expected_files="bin/quilven
share/man/man1/quilven.1.gz
share/quilven/quilven.HLP"
# The Python module, where the build has it.
python_dir=
if [ -e "$build_dir/python/quilven/__init__.py" ]; then
  python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  python_dir=lib/python$python_version/dist-packages
  expected_files=$(printf '%s\n' "$expected_files" "$python_dir/quilven/__init__.py" \
    "$python_dir/quilven/$(cd "$build_dir/python/quilven" && ls _core.*.so)" \
    "$python_dir/quilven/dask.py" | sort)
fi

# No controlling terminal, no HELPDIR, nothing on standard input.
run_plain() { env -u HELPDIR timeout 30 setsid -w "$@" </dev/null; }

check_installed() {  # root of the installed tree
  local root=$1 program=$1/bin/quilven
  local files
  files=$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)
  [ "$files" = "$expected_files" ] || fail "installed files: $(echo $files)"
  [ -x "$program" ] || { fail "no program at $program"; return; }

  local help_out help_code=0
  help_out=$(run_plain "$program") || help_code=$?
  [ "$help_code" -eq 0 ] && [ -n "$help_out" ] || fail "help exit code $help_code"
  [ "$help_out" = "$(run_plain "$build_dir/quilven")" ] || fail "help text differs from the build's"

  # A census: the same report as the built program's, but for the header's
  # date and time.
  local report expected
  report=$(run_plain "$program" "$source_dir/samples/letter.txt" /T /E | tail -n +2) ||
    fail "census exit code $?"
  expected=$(run_plain "$build_dir/quilven" "$source_dir/samples/letter.txt" /T /E | tail -n +2)
  [ -n "$report" ] && [ "$report" = "$expected" ] || fail "census report differs from the build's"

  gzip -t "$root/share/man/man1/quilven.1.gz" || fail "man page is not a valid gzip file"

  if [ -n "$python_dir" ]; then
    local counted
    # A module built with the sanitizers needs their runtime preloaded into
    # the interpreter, which is not built with them.
    local preload=()
    [ -z "${QUILVEN_MODULE_PRELOAD:-}" ] ||
      preload=(env "LD_PRELOAD=$QUILVEN_MODULE_PRELOAD" ASAN_OPTIONS=detect_leaks=0)
    counted=$(cd / && PYTHONPATH="$root/$python_dir" PYTHONDONTWRITEBYTECODE=1 "${preload[@]}" /usr/bin/python3 -c \
      'import quilven, sys; print(quilven.census(sys.argv[1])["total_bytes"], quilven.__file__)' \
      "$source_dir/samples/letter.txt") || fail "the installed module does not count"
    [ "$counted" = "$(wc -c <"$source_dir/samples/letter.txt") $root/$python_dir/quilven/__init__.py" ] ||
      fail "the installed module counted: $counted"
  fi
}

check_removed() {  # tree that held the install
  local left
  left=$(cd "$1" && find . ! -type d)
  [ -z "$left" ] || fail "left behind: $(echo $left)"
  [ ! -e "$1/share/quilven" ] || fail "share/quilven left behind"
}

# Each case: a name, then PREFIX and DESTDIR relative to the work directory
# (DESTDIR "-" for none).
while read -r case_name prefix destdir; do
  if [ "$destdir" = - ]; then
    destdir_value=""
    prefix_value=$work/$prefix
    root=$work/$prefix
    tree=$root
  else
    destdir_value=$work/$destdir
    prefix_value=$prefix
    root=$work/$destdir$prefix
    tree=$work/$destdir
  fi
  make -C "$source_dir" --no-print-directory install-built BUILD="$build_dir" \
    PREFIX="$prefix_value" DESTDIR="$destdir_value" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "make install-built"; continue; }
  check_installed "$root"
  make -C "$source_dir" --no-print-directory uninstall \
    PREFIX="$prefix_value" DESTDIR="$destdir_value" >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log" >&2; fail "make uninstall"; continue; }
  check_removed "$tree"
done <<'CASES'
destdir /usr/local stage
prefix  opt/quilven -
CASES

[ "$failures" -eq 0 ]
