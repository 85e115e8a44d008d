#!/usr/bin/env bash
# What the WHERE option costs: `quilven FILE /E /T` against
# `quilven FILE /E /T /W`, the two in turn, on LF text of ASCII words in
# which none of the kinds occurs, on code page 865 text with CR-LF lines and
# ESC now and then, on short CR-LF lines with dense ESC, and on random
# bytes; with one census worker and with all of them. Prints medians, the
# median of the ratios of each pair of runs and the peak RSS with /W, then
# the targets met or missed: at most 1.1 times on the plain text, at most
# twice (one more pass) where the kinds occur, and under 8 MiB.
#
#   bash bench/where.sh [BUILD_DIR]
# Settings as for bench/run.sh: BENCH_MIB, BENCH_RUNS, BENCH_DIR, BENCH_CPU.
set -euo pipefail

source "$(dirname "$0")/settings.sh"
bench_require

dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quilven-where-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

kinds=(plain text esctext random)
declare -A describe=(
  [plain]="LF text, none of the kinds"
  [text]="code page 865, CR LF, ESC now and then"
  [esctext]="short CR-LF lines, dense ESC"
  [random]="random bytes"
)
declare -A target=([plain]=1.1 [text]=2 [esctext]=2 [random]=2)
rss_target_kib=8192

echo "Making ${#kinds[@]} files of $mib MiB in $dir ..."
for kind in "${kinds[@]}"; do "$gen" "$kind" "$mib" "$dir/$kind"; done
bytes=$((mib * 1024 * 1024))

configs=("one worker" "all workers")
summary=()
echo "Load when the runs began: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null) on $(nproc) processors."
echo "one worker: QUILVEN_THREADS=1${one_cpu:+ on processor $cpu}; all workers: the program's own choice."
echo "Each figure: the median of $runs pairs of runs, /W off and on in turn, after one warm-up pair."
echo "ratio = time with /W over time without, pair by pair; the page cache holds the files."
for config in "${configs[@]}"; do
  echo
  echo "== $config"
  printf '  %-40s %9s %9s %8s %8s %10s\n' file "off s" "on s" "on GB/s" ratio "on KiB"
  for kind in "${kinds[@]}"; do
    file=$dir/$kind
    off=() on=() ratios=() peak=0
    run_config "$config" "$measure" 1 "$quilven" "$file" /E /T >/dev/null
    run_config "$config" "$measure" 1 "$quilven" "$file" /E /T /W >/dev/null
    for ((r = 0; r < runs; r++)); do
      read -r a _ <<<"$(run_config "$config" "$measure" 1 "$quilven" "$file" /E /T)"
      read -r b kib _ <<<"$(run_config "$config" "$measure" 1 "$quilven" "$file" /E /T /W)"
      off+=("$a") on+=("$b")
      ((kib > peak)) && peak=$kib
      ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b / a }')")
    done
    moff=$(printf '%s\n' "${off[@]}" | median)
    mon=$(printf '%s\n' "${on[@]}" | median)
    mratio=$(printf '%s\n' "${ratios[@]}" | median)
    awk -v d="${describe[$kind]}" -v a="$moff" -v b="$mon" -v r="$mratio" -v n="$bytes" -v k="$peak" \
      'BEGIN { printf "  %-40s %9.4f %9.4f %8.2f %8.3f %10d\n", d, a, b, n / b / 1e9, r, k }'
    verdict=$(awk -v x="$mratio" -v t="${target[$kind]}" 'BEGIN { print (x <= t) ? "met" : "MISSED" }')
    summary+=("$(printf '  %-58s %6.3f  %s' "$config, $kind: time with /W / without <= ${target[$kind]}" "$mratio" "$verdict")")
    verdict=$( ((peak < rss_target_kib)) && echo met || echo MISSED)
    summary+=("$(printf '  %-58s %6d  %s' "$config, $kind: peak RSS with /W < $rss_target_kib KiB" "$peak" "$verdict")")
  done
done
echo
echo "Targets:"
printf '%s\n' "${summary[@]}"
