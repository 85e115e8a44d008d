#!/usr/bin/env bash
# Many files in one run: `quilven --files0-from=L --json` over a tree of
# small files beside `wc -l --files0-from=L` and `xargs -0 -P$(nproc)
# dos2unix -i`, on every processor the program uses, on four and on one worker,
# and the text form on every processor and on one; medians of several runs,
# their ratios and the peak RSS of each. The tree is
# this machine's /usr/share/man, /usr/share/doc and /usr/include, or, where
# those hold fewer than 30,000 files, a generated tree of 30,000 small files.
#
#   bash bench/manyfiles.sh [BUILD_DIR]
# Settings: BENCH_RUNS (runs per measurement, default 5), BENCH_DIR (where
# the list and a generated tree go, default $TMPDIR).
set -euo pipefail

source "$(dirname "$0")/settings.sh"
for tool in "$quilven" wc dos2unix xargs /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash tools/install-deps.sh bench)" >&2; exit 1; }
done

dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quilven-manyfiles.XXXXXX")
trap 'rm -rf "$dir"' EXIT
list=$dir/list

trees=()
for t in /usr/share/man /usr/share/doc /usr/include; do [ -d "$t" ] && trees+=("$t"); done
count=0
if [ ${#trees[@]} -gt 0 ]; then
  find "${trees[@]}" -type f -print0 >"$list"
  count=$(tr -cd '\0' <"$list" | wc -c)
fi
if [ "$count" -lt 30000 ]; then
  echo "Fewer than 30,000 files in ${trees[*]:-no tree}: a generated tree of 30,000 files."
  mkdir -p "$dir/tree"
  for d in $(seq 0 299); do
    mkdir -p "$dir/tree/d$d"
    for f in $(seq 0 99); do
      head -c $(((d * 100 + f) * 37 % 9000 + 1)) /usr/share/common-licenses/GPL-3 2>/dev/null \
        >"$dir/tree/d$d/f$f.txt" || printf 'line %d\r\n' "$f" >"$dir/tree/d$d/f$f.txt"
    done
  done
  find "$dir/tree" -type f -print0 >"$list"
  count=$(tr -cd '\0' <"$list" | wc -c)
fi
bytes=$(xargs -0 cat <"$list" 2>/dev/null | wc -c)
echo "List: $count files, $bytes bytes; $(nproc) processors; load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Each figure: the median of $runs runs after one warm-up run (the files in the page cache)."

# One command, timed: prints "seconds peak-RSS-KiB".
timed() {
  /usr/bin/time -o "$dir/time" -f '%e %M' "$@" >/dev/null 2>/dev/null || true
  tail -1 "$dir/time"
}

declare -A seconds rss
measure_one() {
  local name=$1
  shift
  timed "$@" >/dev/null
  local times=() peak=0 t m
  for _ in $(seq "$runs"); do
    read -r t m <<<"$(timed "$@")"
    times+=("$t")
    ((m > peak)) && peak=$m
  done
  seconds[$name]=$(printf '%s\n' "${times[@]}" | median)
  rss[$name]=$peak
  printf '  %-34s %8s s  peak RSS %7s KiB\n' "$name" "${seconds[$name]}" "$peak"
}

measure_one "quilven --files0-from --json" "$quilven" --files0-from="$list" --json
measure_one "quilven --files0-from (text)" "$quilven" --files0-from="$list"
measure_one "QUILVEN_THREADS=4 quilven --json" env QUILVEN_THREADS=4 "$quilven" --files0-from="$list" --json
measure_one "QUILVEN_THREADS=1 quilven --json" env QUILVEN_THREADS=1 "$quilven" --files0-from="$list" --json
measure_one "QUILVEN_THREADS=1 quilven (text)" env QUILVEN_THREADS=1 "$quilven" --files0-from="$list"
measure_one "wc -l --files0-from" wc -l --files0-from="$list"
measure_one "xargs -0 -P$(nproc) dos2unix -i" sh -c 'xargs -0 -P"$(nproc)" dos2unix -i <"$1"' sh "$list"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
json_wc=$(ratio "${seconds["quilven --files0-from --json"]}" "${seconds["wc -l --files0-from"]}")
json_dos=$(ratio "${seconds["quilven --files0-from --json"]}" "${seconds["xargs -0 -P$(nproc) dos2unix -i"]}")
four_wc=$(ratio "${seconds["QUILVEN_THREADS=4 quilven --json"]}" "${seconds["wc -l --files0-from"]}")
one_wc=$(ratio "${seconds["QUILVEN_THREADS=1 quilven --json"]}" "${seconds["wc -l --files0-from"]}")
one_text_wc=$(ratio "${seconds["QUILVEN_THREADS=1 quilven (text)"]}" "${seconds["wc -l --files0-from"]}")
one_json_text=$(ratio "${seconds["QUILVEN_THREADS=1 quilven --json"]}" "${seconds["QUILVEN_THREADS=1 quilven (text)"]}")
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "missed") }'; }
echo "Ratios (targets in brackets):"
echo "  quilven --json / wc -l:            $json_wc  (<= 0.5 on 4 or more processors, aim 0.2: $(verdict "$json_wc" 0.5))"
echo "  quilven --json / xargs dos2unix:   $json_dos  (<= 1: $(verdict "$json_dos" 1))"
echo "  four workers --json / wc -l:       $four_wc  (how far four processors go)"
echo "  one worker --json / wc -l:         $one_wc  (<= 1.2, aim 1.0: $(verdict "$one_wc" 1.2))"
echo "  one worker text / wc -l:           $one_text_wc"
echo "  one worker --json / text:          $one_json_text  (what the documents cost beyond the lines)"
echo "  peak RSS of quilven --json:        ${rss["quilven --files0-from --json"]} KiB (< 8192 KiB: $(verdict "${rss["quilven --files0-from --json"]}" 8191))"
