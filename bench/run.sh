#!/usr/bin/env bash
# The benchmark of `make bench`: makes its own input files in a temporary
# directory and prints, for each, the whole-process throughput of
# `quilven FILE /E /T` on every processor it uses, on one worker and on two,
# and on one worker through each path of the engine this processor has
# besides its best (AVX2, SSE2, portable), beside the tools a user would
# reach for and a bare byte-histogram loop (the ceiling for counting on one
# core), with medians of several runs, ratios and the peak RSS of each. It
# says which processor features it found and which paths ran.
#
#   bash bench/run.sh [BUILD_DIR]
# Settings: BENCH_MIB (size of each file, default 256), BENCH_RUNS (runs per
# measurement, default 5), BENCH_DIR (where the files go, default $TMPDIR),
# BENCH_CPU (the one processor every single-threaded program runs on, and
# with the one before it the two of the two-worker census; default the last
# one; "none" lets the scheduler choose, which on a busy or virtual machine
# spreads the figures far more). The parallel census runs unpinned.
set -euo pipefail

source "$(dirname "$0")/settings.sh"
histogram=$build/bench/quilven_histogram
bench_require "$histogram"
for tool in wc dos2unix ent; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash tools/install-deps.sh bench)" >&2; exit 1; }
done

processors=$(nproc)
cpu=${BENCH_CPU:-$((processors - 1))}
pin=() pin2=()
if [ "$cpu" != none ] && command -v taskset >/dev/null; then
  pin=(taskset -c "$cpu")
  ((cpu > 0)) && pin2=(taskset -c "$((cpu - 1)),$cpu")
fi
# The program's own default: the processors it may use, at most 16.
workers=$((processors < 16 ? processors : 16))

# The engine's paths: the program takes the best this processor has; the
# builds of bench/ take the others it has, on one worker each.
features=$build/bench/quilven_features
bench_require "$features"
has() { [ "$("$features" "$1")" = yes ]; }
if has avx512; then native_path="AVX-512"; elif has avx2; then native_path="AVX2"
elif [ "$(uname -m)" = x86_64 ]; then native_path="SSE2"; else native_path="portable"; fi
path_names=() path_programs=()
has avx512 && path_names+=("AVX2") && path_programs+=("$build/bench/quilven_no_avx512")
has avx2 && path_names+=("SSE2") && path_programs+=("$build/bench/quilven_sse2_only")
[ "$native_path" != portable ] && path_names+=("portable") && path_programs+=("$build/bench/quilven_portable_scan")
bench_require "${path_programs[@]}"

dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quilven-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

kinds=(text esctext escx escE escrandom random onebyte lf longlines)
declare -A describe=(
  [text]="CR-LF lines, national letters, ESC sequences"
  [esctext]="short CR-LF lines, about one ESC every 30 bytes"
  [escx]="ESC x repeated"
  [escE]="ESC E repeated"
  [escrandom]="ESC and a random byte, repeated"
  [random]="random bytes"
  [onebyte]="one byte value (A) repeated"
  [lf]="LF only"
  [longlines]="lines of about 1 MiB"
)

echo "Making ${#kinds[@]} files of $mib MiB in $dir ..."
for kind in "${kinds[@]}"; do "$gen" "$kind" "$mib" "$dir/$kind"; done
bytes=$((mib * 1024 * 1024))

names=("quilven, $workers workers" "quilven, 1 worker" "quilven, 2 workers" "bare histogram" "wc -l"
  "wc -c" "LC_ALL=C wc -L" "dos2unix -i" "ent -c")
for name in "${path_names[@]}"; do names+=("1 worker, $name path"); done
command_for() {  # index, file
  case $1 in
    0) echo "$quilven $2 /E /T" ;;
    1) echo "env QUILVEN_THREADS=1 $quilven $2 /E /T" ;;
    2) echo "env QUILVEN_THREADS=2 $quilven $2 /E /T" ;;
    3) echo "$histogram $2" ;;
    4) echo "wc -l $2" ;;
    5) echo "wc -c $2" ;;
    6) echo "env LC_ALL=C wc -L $2" ;;
    7) echo "dos2unix -i $2" ;;
    8) echo "ent -c $2" ;;
    *) echo "env QUILVEN_THREADS=1 ${path_programs[$1 - 9]} $2 /E /T" ;;
  esac
}
# The index of the one-worker census on the AVX2 path, the processors most
# people have: the program's own where this processor has no AVX-512.
avx2_index=
[ "$native_path" = AVX2 ] && avx2_index=1
[ "$native_path" = AVX-512 ] && avx2_index=9
pin_for() {  # index: the parallel census on every processor, two workers on two
  case $1 in
    0) ;;
    2) echo "${pin2[@]}" ;;
    *) echo "${pin[@]}" ;;
  esac
}

summary=()
check() {  # description, awk condition on x, value
  local verdict
  verdict=$(awk -v x="$3" "BEGIN { print ($2) ? \"met\" : \"MISSED\" }")
  summary+=("$(printf '  %-62s %10s  %s' "$1" "$3" "$verdict")")
}

echo "Each figure: the median of $runs runs after one warm-up run; the page cache holds the files."
if [ ${#pin[@]} -gt 0 ]; then
  echo "Every single-threaded program runs on processor $cpu, the two workers on ${pin2[*]:2}; the $workers workers where the scheduler puts them."
fi
echo "GB/s = 10^9 bytes per second of whole-process wall time; 'vs quilven' = time of the tool / time of quilven on $workers workers."
echo "Load when the runs began: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null) on $processors processors."
echo "Processor: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//')"
echo "Its features for the engine: $("$features")"
echo "quilven takes the $native_path path;${path_names[*]:+ the ${path_names[*]} paths run too, on one worker, from the builds of bench/ (quilven_no_avx512, quilven_sse2_only, quilven_portable_scan).}"
has avx512 || echo "The AVX-512 path is not run: this processor lacks it."
has avx2 || echo "The AVX2 path is not run: this processor lacks it."
max_rss=0 max_rss1=0
for kind in "${kinds[@]}"; do
  file=$dir/$kind
  echo
  echo "== $kind: ${describe[$kind]} ($bytes bytes)"
  printf '  %-24s %10s %8s %11s %10s\n' program "median s" "GB/s" "vs quilven" "peak RSS"
  declare -a secs=() rss=()
  for i in "${!names[@]}"; do
    read -r -a cmd <<<"$(command_for "$i" "$file")"
    read -r -a where <<<"$(pin_for "$i")"
    "${where[@]}" "$measure" 1 "${cmd[@]}" >/dev/null
    read -r secs[i] rss[i] _ <<<"$("${where[@]}" "$measure" "$runs" "${cmd[@]}")"
  done
  for i in "${!names[@]}"; do
    awk -v name="${names[i]}" -v s="${secs[i]}" -v q="${secs[0]}" -v b="$bytes" -v r="${rss[i]}" \
      'BEGIN { printf "  %-24s %10.4f %8.2f %10.2fx %7d KiB\n", name, s, b / s / 1e9, s / q, r }'
  done
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
  gbs1=$(awk -v s="${secs[1]}" -v b="$bytes" 'BEGIN { printf "%.2f", b / s / 1e9 }')
  case $kind in
    text)
      if ((processors >= 4)); then
        check "text: wc -l time / quilven time >= 1 (aim 2)" "x >= 1" "$(ratio "${secs[4]}" "${secs[0]}")"
      fi
      if ((processors >= 2)) && [ "$cpu" != none ]; then
        check "text: 1 worker time / 2 workers time >= 1.7" "x >= 1.7" "$(ratio "${secs[1]}" "${secs[2]}")"
      fi
      check "text: 1 worker time / bare histogram time <= 1.3" "x <= 1.3" "$(ratio "${secs[1]}" "${secs[3]}")"
      check "text: ent -c time / 1 worker time >= 10" "x >= 10" "$(ratio "${secs[8]}" "${secs[1]}")"
      check "text: dos2unix -i time / 1 worker time >= 3" "x >= 3" "$(ratio "${secs[7]}" "${secs[1]}")"
      ;;
    esctext)
      check "esctext: 1 worker time / bare histogram time <= 1.3" "x <= 1.3" "$(ratio "${secs[1]}" "${secs[3]}")"
      ;;
    escx | lf | onebyte)
      check "$kind: 1 worker GB/s >= 1" "x >= 1" "$gbs1"
      ;;
  esac
  case $kind in
    escx | escE | escrandom | random | onebyte | lf | longlines)
      check "$kind: 1 worker time / bare histogram time <= 1.6 (aim 1.3)" "x <= 1.6" "$(ratio "${secs[1]}" "${secs[3]}")"
      ;;
  esac
  if [ -n "$avx2_index" ]; then
    avx2_ratio=$(ratio "${secs[avx2_index]}" "${secs[3]}")
    case $kind in
      escx | escE | escrandom | esctext | random | onebyte)
        check "$kind, AVX2 path: 1 worker / bare histogram <= 1.6 (aim 1.3)" "x <= 1.6" "$avx2_ratio" ;;
      text)
        check "text, AVX2 path: 1 worker / bare histogram <= 1.2 (aim 1.1)" "x <= 1.2" "$avx2_ratio" ;;
    esac
  fi
  ((rss[0] > max_rss)) && max_rss=${rss[0]}
  ((rss[1] > max_rss1)) && max_rss1=${rss[1]}
  unset secs rss
done

# Start-up: most runs count one small file, often in a loop of thousands.
# Each figure is a loop of 300 runs; the loops of the program and of wc take
# turns, and the ratio is the median of the pairs.
echo
echo "== start-up: 300 runs on samples/letter.txt against the same loop with wc"
small=$(cd "$(dirname "$0")/.." && pwd)/samples/letter.txt
startup_ratios=()
for ((r = 0; r < runs; ++r)); do
  read -r qs _ <<<"$("${pin[@]}" "$measure" 1 sh -c "for i in \$(seq 300); do $quilven $small >/dev/null; done")"
  read -r ws _ <<<"$("${pin[@]}" "$measure" 1 sh -c "for i in \$(seq 300); do wc $small >/dev/null; done")"
  startup_ratios+=("$(awk -v a="$qs" -v b="$ws" 'BEGIN { printf "%.3f", a / b }')")
done
startup=$(printf '%s\n' "${startup_ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
printf '  %-28s %10s  (pairs: %s)\n' "quilven loop / wc loop" "$startup" "${startup_ratios[*]}"
check "start-up: 300 runs, quilven time / wc time <= 1 (aim 0.7)" "x <= 1" "$startup"

check "1 worker peak RSS in KiB, all files < 4096" "x < 4096" "$max_rss1"
check "$workers workers peak RSS in KiB, all files < 6144" "x < 6144" "$max_rss"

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
