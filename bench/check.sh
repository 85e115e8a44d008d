#!/usr/bin/env bash
# The check for CI, measured and compared:
#  - speed: `quilven --check` over the many-files list (this machine's
#    /usr/share/man, /usr/share/doc and /usr/include) with the default rules
#    beside `wc -l --files0-from`, on every worker and on one; the same
#    rules as eclint's (end of line, final newline, trailing blanks,
#    charset) beside `eclint check` (from the npm registry, run without
#    network); the UTF-8 rule beside `isutf8` (moreutils), on one worker;
#  - agreement: a tree of crafted files, one a rule and its edge cases,
#    checked by both with the same .editorconfig: the verdict of each on
#    each file, and where they differ.
# Each comparison runs the two commands in turn, A B A B ..., and gives the
# median of each and the median of the pair-by-pair ratios, so that a
# machine whose load drifts still compares like with like; peak RSS is the
# largest of the runs.
#
#   bash bench/check.sh [BUILD_DIR]
# Settings: BENCH_RUNS (pairs per comparison, default 5), ECLINT_RUNS
# (eclint's, default 2), CHECK_BENCH (speed, agreement or both, the default),
# BENCH_DIR (where the list and the trees go), ECLINT (an eclint to use; by
# default it is installed from the npm registry into BENCH_DIR).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
quilven=$build/quilven
runs=${BENCH_RUNS:-5}
[ -x "$quilven" ] || { echo "missing $quilven: build first" >&2; exit 1; }
for tool in wc xargs isutf8 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash tools/install-deps.sh bench)" >&2; exit 1; }
done

dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quilven-check.XXXXXX")
trap 'rm -rf "$dir"' EXIT
list=$dir/list

eclint=${ECLINT:-}
if [ -z "$eclint" ]; then
  if npm install --silent --no-audit --no-fund --prefix "$dir/npm" eclint@2.8.1 >/dev/null 2>&1; then
    eclint=$dir/npm/node_modules/.bin/eclint
  else
    echo "eclint could not be installed from the npm registry: its comparisons are left out."
  fi
fi
# eclint loads a module that reaches for the network: it runs without one.
net=""
if unshare -n true 2>/dev/null; then net="unshare -n"; else echo "No unshare -n here: eclint runs with the network."; fi
offline() { $net "$@"; }

trees=()
for t in /usr/share/man /usr/share/doc /usr/include; do [ -d "$t" ] && trees+=("$t"); done
find "${trees[@]}" -type f -print0 >"$list"
count=$(tr -cd '\0' <"$list" | wc -c)
bytes=$(xargs -0 cat <"$list" 2>/dev/null | wc -c)
echo "List: $count files, $bytes bytes, from ${trees[*]}; $(nproc) processors."
echo "The machine is shared with other builds: load $(cut -d' ' -f1-3 /proc/loadavg) at the start."
echo "Each comparison: $runs pairs of runs, in turn, after one warm-up of each; medians."

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One command, timed: prints "seconds peak-RSS-KiB".
timed() {
  /usr/bin/time -o "$dir/time" -f '%e %M' "$@" >/dev/null 2>/dev/null || true
  tail -1 "$dir/time"
}

# paired NAME_A NAME_B PAIRS -- A... -- B...: prints both medians, their
# peak RSS and the median ratio A/B; sets $ratio.
ratio=0
paired() {
  local name_a=$1 name_b=$2 pairs=$3
  shift 4
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  timed "${a[@]}" >/dev/null
  timed "${b[@]}" >/dev/null
  local ta=() tb=() rs=() peak_a=0 peak_b=0 t m u n
  for _ in $(seq "$pairs"); do
    read -r t m <<<"$(timed "${a[@]}")"
    read -r u n <<<"$(timed "${b[@]}")"
    ta+=("$t")
    tb+=("$u")
    rs+=("$(awk -v x="$t" -v y="$u" 'BEGIN { printf "%.4f", (y > 0 ? x / y : 0) }')")
    ((m > peak_a)) && peak_a=$m
    ((n > peak_b)) && peak_b=$n
  done
  ratio=$(printf '%s\n' "${rs[@]}" | median)
  printf '  %-46s %7s s  peak RSS %7s KiB\n' "$name_a" "$(printf '%s\n' "${ta[@]}" | median)" "$peak_a"
  printf '  %-46s %7s s  peak RSS %7s KiB\n' "$name_b" "$(printf '%s\n' "${tb[@]}" | median)" "$peak_b"
  printf '  %-46s %7.2f\n' "ratio (median of the pairs)" "$ratio"
}

verdict() {  # ratio, target, "at most"|"at least"
  awk -v r="$1" -v t="$2" -v w="$3" 'BEGIN {
    ok = (w == "at most") ? (r <= t) : (r >= t)
    printf "  target: %s %s: %s\n", w, t, ok ? "met" : "missed" }'
}

ec_rules=lf,final-newline,no-trailing-blank,utf8
parts=${CHECK_BENCH:-speed agreement}
if [[ $parts == *speed* ]]; then
echo
echo "The default rules (each file's .editorconfig looked up), beside wc -l --files0-from:"
paired "quilven --check (all workers)" "wc -l --files0-from" "$runs" -- \
  "$quilven" --check --files0-from="$list" -- wc -l --files0-from="$list"
verdict "$ratio" 0.5 "at most"
paired "QUILVEN_THREADS=1 quilven --check" "wc -l --files0-from" "$runs" -- \
  env QUILVEN_THREADS=1 "$quilven" --check --files0-from="$list" -- wc -l --files0-from="$list"
verdict "$ratio" 1.2 "at most"

echo
echo "The UTF-8 rule alone, and all four rules, on one worker, beside isutf8 (one process a batch):"
paired "QUILVEN_THREADS=1 quilven --rules=utf8" "xargs -0 isutf8 -q" "$runs" -- \
  env QUILVEN_THREADS=1 "$quilven" --check --no-editorconfig --rules=utf8 --files0-from="$list" -- \
  sh -c 'xargs -0 isutf8 -q <"$1"' sh "$list"
paired "QUILVEN_THREADS=1 quilven --rules=$ec_rules" "xargs -0 isutf8 -q" "$runs" -- \
  env QUILVEN_THREADS=1 "$quilven" --check --no-editorconfig --rules=$ec_rules --files0-from="$list" -- \
  sh -c 'xargs -0 isutf8 -q <"$1"' sh "$list"
verdict "$ratio" 1 "at most"

if [ -n "$eclint" ]; then
  echo
  echo "The same four rules beside eclint check (xargs: a process a batch of 5000 names), all workers:"
  paired "quilven --check --rules=$ec_rules" "eclint check" "${ECLINT_RUNS:-2}" -- \
    "$quilven" --check --no-editorconfig --rules=$ec_rules --files0-from="$list" -- \
    sh -c 'xargs -0 -n 5000 $3 "$2" check -e lf -n -w -c utf-8 <"$1"' sh "$list" "$eclint" "$net"
  awk -v r="$ratio" 'BEGIN { printf "  eclint takes %.0f times as long; target: at least 50: %s\n",
    (r > 0 ? 1 / r : 0), (r > 0 && 1 / r >= 50) ? "met" : "missed" }'
fi

fi

[[ $parts == *agreement* ]] || exit 0
# --- Agreement on crafted files.
tree=$dir/agree
mkdir -p "$tree"
cat >"$tree/.editorconfig" <<'EOF'
root = true
[*]
end_of_line = lf
insert_final_newline = true
trim_trailing_whitespace = true
charset = utf-8
[latin1-*]
charset = latin1
[final-false-*]
insert_final_newline = false
[tabs-*]
indent_style = tab
tab_width = 4
[spaces-*]
indent_style = space
[long-*]
max_line_length = 80
[crlf-rule-*]
end_of_line = crlf
EOF
put() { printf "$2" >"$tree/$1"; }
put good.txt 'plain text\n'
put crlf.txt 'a\r\nb\r\n'
put lone-cr-end.txt 'a\nb\r'
put lone-cr-inside.txt 'a\rb\nc \n'
head -c 32767 /dev/zero | tr '\0' a >"$tree/crlf-split.txt"
printf '\r\nb\n' >>"$tree/crlf-split.txt"
put bom.txt '\xef\xbb\xbfa\n'
put utf8-declared-latin1-bytes.txt 'caf\xe9\n'
put latin1-kept.txt 'caf\xe9\n'
put latin1-utf8-text.txt 'caf\xc3\xa9\n'
put final-false-kept.txt 'a'
put final-false-broken.txt 'a\n'
put no-final-newline.txt 'a'
put trailing.txt 'a \nb\t\n'
put tabs-aligned.c '\tint x;\n\t  y;\n'
put tabs-run.c '\t    y;\n'
put tabs-blank-first.c ' \ty;\n'
put spaces-tab.c '\tx;\n'
put crlf-rule-lf.txt 'a\r\nb\n'
put empty.txt ''
head -c 600 /dev/zero | tr '\0' a >"$tree/long-600.txt"
printf ' \n' >>"$tree/long-600.txt"
put long-ok.txt 'short\n'
put looks-binary.txt 'GIF89a then text \n'
put latin1-bom.txt '\xef\xbb\xbfa\n'

echo
echo "Agreement on $(find "$tree" -type f ! -name .editorconfig | wc -l) crafted files (the keys both check):"
key_of() {
  case $1 in
    crlf | lone-cr | lone-lf) echo end_of_line ;;
    no-final-newline | final-newline) echo insert_final_newline ;;
    trailing-blank) echo trim_trailing_whitespace ;;
    utf8 | bom | missing-bom | utf8-in-latin1) echo charset ;;
    tab-indent | space-indent) echo indent_style ;;
    long-line) echo max_line_length ;;
    *) echo "other:$1" ;;
  esac
}
(cd "$tree" && "$quilven" --check --places=1000 --json -- * >"$dir/q.json" 2>/dev/null) || true
if [ -n "$eclint" ]; then
  (cd "$tree" && offline "$eclint" check * >"$dir/e.out" 2>&1) || true
fi
printf '  %-26s %-44s %s\n' file "quilven (line: key)" "eclint (line: key)"
same=0 differ=0
for f in $(cd "$tree" && ls); do
  q=$({ grep -F "\"file\":\"$f\"" "$dir/q.json" || true; } | sed -E 's/.*"rule":"([^"]*)".*"line":([0-9]+).*/\2 \1/' |
    while read -r line rule; do echo "$line:$(key_of "$rule")"; done | sort -u | tr '\n' ' ')
  e=""
  if [ -n "$eclint" ]; then
    e=$(awk -v f="$f" '/^[^ ]/ { cur = $0; next }
      cur == f && /EditorConfig/ { match($0, /EditorConfig [a-z_]+/); key = substr($0, RSTART + 13, RLENGTH - 13);
        print line ":" key } cur == f && /[0-9][0-9]:[0-9][0-9]/ { split($1, p, ":"); line = p[1] + 0 }' \
      "$dir/e.out" | sort -u | tr '\n' ' ')
  fi
  if [ "$q" = "$e" ]; then same=$((same + 1)); mark=" "; else differ=$((differ + 1)); mark="*"; fi
  printf '%s %-26s %-44s %s\n' "$mark" "$f" "${q:--}" "${e:--}"
done
echo "  $same files alike, $differ differ (marked *)."
