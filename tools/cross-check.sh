#!/usr/bin/env bash
# The program and its tests on another processor: built with Debian's cross
# compiler, the suite run under qemu-user, then the program run on the
# samples and on the benchmark's files with several option sets, its
# reports and JSON compared byte for byte with those of the native build.
#   tools/cross-check.sh aarch64|s390x
# Settings: CROSS_BUILD (the directory of both builds, default
# build-cross), CROSS_MIB (size of each benchmark file, default 6: above the
# size from which the census runs on workers), JOBS.
#
# Programs of the target started by the tests (the program itself above
# all) go through qemu by a binfmt_misc rule. It is registered in a
# namespace of this script's own (Linux 6.7 or later), or taken from the
# host where qemu-user-binfmt registered it.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

arch=${1:-}
case $arch in
  aarch64)
    magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' ;;
  s390x)
    magic='\x7fELF\x02\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x16'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff' ;;
  *) echo "usage: $0 aarch64|s390x" >&2; exit 2 ;;
esac
triplet=$arch-linux-gnu
builds=$(mkdir -p "${CROSS_BUILD:-build-cross}" && cd "${CROSS_BUILD:-build-cross}" && pwd)
native=$builds/native
cross=$builds/$arch
jobs=${JOBS:-4}
mib=${CROSS_MIB:-6}

if [ -z "${QUILVEN_CROSS_INSIDE:-}" ]; then
  bash tools/install-deps.sh cross
  # The interpreter of the rule: qemu with the target's C library.
  mkdir -p "$builds"
  gcc -static -O2 -DQEMU="\"/usr/bin/qemu-$arch\"" -DSYSROOT="\"/usr/$triplet\"" \
    -o "$builds/qemu-$arch" tools/cross/qemu-launcher.c
  rule=":qemu-$arch:M::$magic:$mask:$builds/qemu-$arch:"
  export QUILVEN_CROSS_INSIDE=1
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount bash -c '
      mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
        printf "%s" "$1" >/proc/sys/fs/binfmt_misc/register || {
        echo "no binfmt_misc of our own here (it needs Linux 6.7 or later)" >&2; exit 1; }
      shift; exec bash "$@"' rule "$rule" "$0" "$@"
  elif [ -e "/proc/sys/fs/binfmt_misc/qemu-$arch" ]; then
    exec bash "$0" "$@"
  fi
  echo "cannot start programs of $arch: no user namespace, no qemu-$arch binfmt rule" >&2
  exit 1
fi

started=$SECONDS
stage() { echo "== $arch: $* ($((SECONDS - started)) s)"; }

stage "native build"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DQUILVEN_TESTS=OFF >/dev/null
cmake --build "$native" -j "$jobs" --target quilven quilven_benchgen >/dev/null

stage "cross build"
cmake -S . -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$source/tools/cross/$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUILVEN_WERROR=ON >/dev/null
cmake --build "$cross" -j "$jobs" >"$cross/build.log" 2>&1 || { tail -40 "$cross/build.log"; exit 1; }
file "$cross/quilven" | grep -q "$(case $arch in aarch64) echo aarch64 ;; s390x) echo S/390 ;; esac)" ||
  { echo "not a program for $arch: $(file "$cross/quilven")" >&2; exit 1; }

# The whole suite but the tests that read a screen through libvterm,
# which Debian has for the host only: they are not built here.
stage "the suite under qemu"
suite=0
(cd "$cross" && ctest -j "$jobs" --timeout 900 >ctest.log 2>&1) || suite=$?
if [ "$suite" -ne 0 ]; then
  grep -E 'Failed|Timeout|Not Run' "$cross/ctest.log" >&2
fi
grep 'tests passed' "$cross/ctest.log"

stage "the program on the samples and the benchmark's files"
work=$(mktemp -d "${TMPDIR:-/tmp}/quilven-cross-XXXXXX")
trap 'rm -rf "$work"' EXIT
files=("$source"/samples/*)
for kind in text ascii utf8 esctext escx random onebyte lf longlines; do
  "$native/bench/quilven_benchgen" "$kind" "$mib" "$work/$kind"
  files+=("$work/$kind")
done
option_sets=("" "/E /T" "/D:OFF /C1" "/SUB /UTF8" "--json" "--json /E /T /UTF8" "--json /C1 /SUB")
runs=0 differences=0
input=/dev/null report=
compare() {  # label, then the command line after the program; $threads, $input, $report
  local label=$1; shift
  local side program
  for side in native cross; do
    program=$native/quilven
    [ "$side" = cross ] && program=$cross/quilven
    rm -f "$work/report.txt"
    # shellcheck disable=SC2086
    (cd "$work" && env $threads "$program" "$@" $report <"$input" >"$work/$side.out" 2>"$work/$side.err"
      echo "exit $?" >>"$work/$side.err") || true
    [ -z "$report" ] || cat "$work/report.txt" >>"$work/$side.out"
    # The time of the run, to the minute, in the header.
    sed -i 's/At: [0-9]*-[0-9]*-[0-9]*  *[0-9]*:[0-9]*/At: (time)/' "$work/$side.out"
  done
  runs=$((runs + 1))
  if ! cmp -s "$work/native.out" "$work/cross.out" || ! cmp -s "$work/native.err" "$work/cross.err"; then
    differences=$((differences + 1))
    echo "DIFFERENT: $label" >&2
    diff <(cat "$work/native.out" "$work/native.err") <(cat "$work/cross.out" "$work/cross.err") | head -10 >&2
  fi
}
for file in "${files[@]}"; do
  for options in "${option_sets[@]}"; do
    # One worker, and four where the file is large enough for workers.
    for threads in QUILVEN_THREADS=1 QUILVEN_THREADS=4; do
      # shellcheck disable=SC2086
      compare "$threads quilven $(basename "$file") $options" "$file" $options
    done
  done
done
# Standard input, and the report written to a file.
threads=QUILVEN_THREADS=4
for file in "${files[@]}"; do
  input=$file compare "quilven /E /T < $(basename "$file")" /E /T
  report=report.txt compare "quilven $(basename "$file") report.txt /E" "$file" /E
done
echo "$runs runs on ${#files[@]} files with ${#option_sets[@]} option sets: $differences differences"
stage "done"
[ "$suite" -eq 0 ] && [ "$differences" -eq 0 ]
