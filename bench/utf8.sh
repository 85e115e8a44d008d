#!/usr/bin/env bash
# What the UTF8 option costs: `quilven FILE /E /T` against
# `quilven FILE /E /T /U`, the two in turn, on text in code page 865 (every
# national letter a UTF-8 fault), with ESC sequences now and then and with
# dense ones, on the first text in pure ASCII and on UTF-8 text with a third
# of its letters beyond ASCII; with one census worker and with all of them where the program
# counts in parallel. Prints medians and the median of the ratios of each
# pair of runs, then the targets met or missed.
#
#   bash bench/utf8.sh [BUILD_DIR]
# Settings as for bench/run.sh: BENCH_MIB, BENCH_RUNS, BENCH_DIR, BENCH_CPU.
set -euo pipefail

source "$(dirname "$0")/settings.sh"
bench_require

dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quilven-utf8-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

kinds=(esctext text ascii utf8)
declare -A describe=(
  [esctext]="code page 865, dense ESC: not UTF-8"
  [text]="code page 865, ESC now and then: not UTF-8"
  [ascii]="the same in pure ASCII"
  [utf8]="UTF-8, a third of the letters beyond ASCII"
)
declare -A target=([esctext]=2 [text]=2 [ascii]=1.25 [utf8]=1.25)

echo "Making ${#kinds[@]} files of $mib MiB in $dir ..."
for kind in "${kinds[@]}"; do "$gen" "$kind" "$mib" "$dir/$kind"; done
bytes=$((mib * 1024 * 1024))

# The worker settings: one worker on one processor, and all on all, where
# the program has workers at all.
configs=("one worker")
if grep -q QUILVEN_THREADS "$quilven" 2>/dev/null; then configs+=("all workers"); fi
summary=()
echo "Load when the runs began: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null) on $(nproc) processors."
echo "one worker: QUILVEN_THREADS=1${one_cpu:+ on processor $cpu}; all workers: the program's own choice."
echo "Each figure: the median of $runs pairs of runs, /U off and on in turn, after one warm-up pair."
echo "ratio = time with /U over time without, pair by pair; the page cache holds the files."
for config in "${configs[@]}"; do
  echo
  echo "== $config"
  printf '  %-44s %10s %10s %8s %8s\n' file "off s" "on s" "on GB/s" ratio
  for kind in "${kinds[@]}"; do
    file=$dir/$kind
    off=() on=() ratios=()
    run_config "$config" "$measure" 1 "$quilven" "$file" /E /T >/dev/null
    run_config "$config" "$measure" 1 "$quilven" "$file" /E /T /U >/dev/null
    for ((r = 0; r < runs; r++)); do
      read -r a _ <<<"$(run_config "$config" "$measure" 1 "$quilven" "$file" /E /T)"
      read -r b _ <<<"$(run_config "$config" "$measure" 1 "$quilven" "$file" /E /T /U)"
      off+=("$a") on+=("$b")
      ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b / a }')")
    done
    moff=$(printf '%s\n' "${off[@]}" | median)
    mon=$(printf '%s\n' "${on[@]}" | median)
    mratio=$(printf '%s\n' "${ratios[@]}" | median)
    awk -v d="${describe[$kind]}" -v a="$moff" -v b="$mon" -v r="$mratio" -v n="$bytes" \
      'BEGIN { printf "  %-44s %10.4f %10.4f %8.2f %8.3f\n", d, a, b, n / b / 1e9, r }'
    verdict=$(awk -v x="$mratio" -v t="${target[$kind]}" 'BEGIN { print (x <= t) ? "met" : "MISSED" }')
    summary+=("$(printf '  %-58s %6.3f  %s' "$config, $kind: time with /U / without <= ${target[$kind]}" "$mratio" "$verdict")")
  done
done
echo
echo "Targets:"
printf '%s\n' "${summary[@]}"
