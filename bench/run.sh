#!/usr/bin/env bash
# The benchmark of `make bench`: makes its own input files in a temporary
# directory and prints, for each, the whole-process throughput of
# `quilven FILE /E /T` beside the tools a user would reach for and a bare
# byte-histogram loop (the ceiling for counting on one core), with medians
# of several runs, ratios and the peak RSS of each.
#
#   bash bench/run.sh [BUILD_DIR]
# Settings: BENCH_MIB (size of each file, default 256), BENCH_RUNS (runs per
# measurement, default 5), BENCH_DIR (where the files go, default $TMPDIR),
# BENCH_CPU (the one processor every measured program runs on, default the
# last one; "none" lets the scheduler choose, which on a busy or virtual
# machine spreads the figures far more).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
mib=${BENCH_MIB:-256}
runs=${BENCH_RUNS:-5}
gen=$build/bench/quilven_benchgen
measure=$build/bench/quilven_measure
histogram=$build/bench/quilven_histogram
quilven=$build/quilven
for tool in "$gen" "$measure" "$histogram" "$quilven"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (make bench)" >&2; exit 1; }
done
for tool in wc dos2unix ent; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash tools/install-deps.sh bench)" >&2; exit 1; }
done

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
pin=()
if [ "$cpu" != none ] && command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi

dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quilven-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

kinds=(text random onebyte lf longlines)
declare -A describe=(
  [text]="CR-LF lines, national letters, ESC sequences"
  [random]="random bytes"
  [onebyte]="one byte value (A) repeated"
  [lf]="LF only"
  [longlines]="lines of about 1 MiB"
)

echo "Making ${#kinds[@]} files of $mib MiB in $dir ..."
for kind in "${kinds[@]}"; do "$gen" "$kind" "$mib" "$dir/$kind"; done
bytes=$((mib * 1024 * 1024))

names=("quilven /E /T" "bare histogram" "wc -l" "wc -c" "LC_ALL=C wc -L" "dos2unix -i" "ent -c")
command_for() {  # index, file
  case $1 in
    0) echo "$quilven $2 /E /T" ;;
    1) echo "$histogram $2" ;;
    2) echo "wc -l $2" ;;
    3) echo "wc -c $2" ;;
    4) echo "env LC_ALL=C wc -L $2" ;;
    5) echo "dos2unix -i $2" ;;
    6) echo "ent -c $2" ;;
  esac
}

summary=()
check() {  # description, awk condition on x, value
  local verdict
  verdict=$(awk -v x="$3" "BEGIN { print ($2) ? \"met\" : \"MISSED\" }")
  summary+=("$(printf '  %-52s %10s  %s' "$1" "$3" "$verdict")")
}

echo "Each figure: the median of $runs runs after one warm-up run; the page cache holds the files."
if [ ${#pin[@]} -gt 0 ]; then echo "Every program runs on processor $cpu."; fi
echo "GB/s = 10^9 bytes per second of whole-process wall time; 'vs quilven' = time of the tool / time of quilven."
max_rss=0
for kind in "${kinds[@]}"; do
  file=$dir/$kind
  echo
  echo "== $kind: ${describe[$kind]} ($bytes bytes)"
  printf '  %-16s %10s %8s %11s %10s\n' program "median s" "GB/s" "vs quilven" "peak RSS"
  declare -a secs=() rss=()
  for i in "${!names[@]}"; do
    read -r -a cmd <<<"$(command_for "$i" "$file")"
    "${pin[@]}" "$measure" 1 "${cmd[@]}" >/dev/null
    read -r secs[i] rss[i] _ <<<"$("${pin[@]}" "$measure" "$runs" "${cmd[@]}")"
  done
  for i in "${!names[@]}"; do
    awk -v name="${names[i]}" -v s="${secs[i]}" -v q="${secs[0]}" -v b="$bytes" -v r="${rss[i]}" \
      'BEGIN { printf "  %-16s %10.4f %8.2f %10.2fx %7d KiB\n", name, s, b / s / 1e9, s / q, r }'
  done
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
  gbs=$(awk -v s="${secs[0]}" -v b="$bytes" 'BEGIN { printf "%.2f", b / s / 1e9 }')
  case $kind in
    text)
      check "text: quilven time / bare histogram time <= 1.3" "x <= 1.3" "$(ratio "${secs[0]}" "${secs[1]}")"
      check "text: ent -c time / quilven time >= 10" "x >= 10" "$(ratio "${secs[6]}" "${secs[0]}")"
      check "text: dos2unix -i time / quilven time >= 3" "x >= 3" "$(ratio "${secs[5]}" "${secs[0]}")"
      ;;
    lf | onebyte)
      check "$kind: quilven GB/s >= 1" "x >= 1" "$gbs"
      ;;
  esac
  ((rss[0] > max_rss)) && max_rss=${rss[0]}
  unset secs rss
done

check "quilven peak RSS in KiB, all files < 4096" "x < 4096" "$max_rss"

# The parser: 2 MiB of options inside one process, and the whole program
# with as many options as the argument limit lets a command line hold.
echo
echo "== options: 2 MiB of /E through the parser; 8 arguments of 60000 /E through the program"
read -r optbytes optsecs <<<"$("${pin[@]}" "$build/bench/quilven_parsebench" 2 "$runs")"
printf '  %-28s %10s bytes %10.4f s\n' "ParseCommandLine" "$optbytes" "$optsecs"
o=$(printf '/E%.0s' $(seq 60000))
read -r wholesecs _ <<<"$("${pin[@]}" "$measure" "$runs" "$quilven" /dev/null $o $o $o $o $o $o $o $o /D:OFF)"
printf '  %-28s %10s bytes %10.4f s\n' "quilven /dev/null /E..." $((8 * ${#o})) "$wholesecs"
check "options: 2 MiB parsed in seconds < 0.1" "x < 0.1" "$optsecs"
echo
echo "Targets:"
printf '%s\n' "${summary[@]}"
