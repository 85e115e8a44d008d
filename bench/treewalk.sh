#!/usr/bin/env bash
# Directory trees walked for the check, beside what users run today:
#  1. `quilven --check DIR` over /usr/include and /usr/share/doc, beside
#     `find DIR -type f -print0 | quilven --check --files0-from=-` on the
#     same tree (target: at most 1.2 times);
#  2. a git work tree of about 30,000 files made here from those files (hard
#     links where the file system allows, copies otherwise), with
#     .gitignore files in its directories that exclude a third of them and
#     about half of the rest tracked: the walk alone
#     (build/bench/quilven_walkbench) beside
#     `git ls-files -z --cached --others --exclude-standard` (target: at
#     most 2 times), after checking that both give the same names.
# The commands run in turn, A B A B ..., and each ratio is the median of the
# ratios of the pairs, so that a change of the machine's speed between runs
# (it is shared with other builds) falls on both.
#
#   bash bench/treewalk.sh [BUILD_DIR]
# Settings: BENCH_RUNS (pairs, default 5), BENCH_DIR (where the work tree
# goes, default $TMPDIR).
set -euo pipefail

source "$(dirname "$0")/settings.sh"
walkbench=$build/bench/quilven_walkbench
for tool in "$quilven" "$walkbench" git find /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (a build with QUILVEN_GIT; bash tools/install-deps.sh bench)" >&2; exit 1; }
done

dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/quilven-treewalk.XXXXXX")
trap 'rm -rf "$dir"' EXIT
export GIT_CONFIG_NOSYSTEM=1 HOME=$dir/home
mkdir -p "$HOME"
git config --global user.name bench
git config --global user.email bench@example.org
git config --global init.defaultBranch main

seconds() {  # command... : its wall seconds, its output thrown away
  /usr/bin/time -o "$dir/time" -f '%e' "$@" >/dev/null 2>/dev/null || true
  tail -1 "$dir/time"
}
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "missed") }'; }

# A and B in turn, one warm-up each: prints "median-A median-B median-ratio".
paired() {
  local a=$1 b=$2 ta tb as=() bs=() rs=()
  seconds sh -c "$a" >/dev/null
  seconds sh -c "$b" >/dev/null
  for _ in $(seq "$runs"); do
    ta=$(seconds sh -c "$a")
    tb=$(seconds sh -c "$b")
    as+=("$ta") bs+=("$tb")
    rs+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  done
  echo "$(printf '%s\n' "${as[@]}" | median) $(printf '%s\n' "${bs[@]}" | median) $(printf '%s\n' "${rs[@]}" | median)"
}

echo "$(nproc) processors; load: $(cut -d' ' -f1-3 /proc/loadavg); $runs pairs after one warm-up each"
echo "(a shared machine: other builds run beside this one; quote the ratios)"

echo "1. The check of a directory, walked, beside find | --files0-from=-:"
if "$quilven" --check "$(dirname "$0")" >/dev/null 2>&1 || [ $? -eq 1 ]; then
  for tree in /usr/include /usr/share/doc; do
    [ -d "$tree" ] || continue
    read -r a b r <<<"$(paired "'$quilven' --check '$tree'" \
      "find '$tree' -type f -print0 | '$quilven' --check --files0-from=-")"
    printf '  %-16s walked %6s s  find|list %6s s  ratio %s (<= 1.2: %s)\n' \
      "$tree" "$a" "$b" "$r" "$(verdict "$r" 1.2)"
  done
else
  echo "  not measured: this build's --check does not walk directories"
fi

echo "2. The walk of a git work tree beside git ls-files:"
work=$dir/work
mkdir -p "$work"
for tree in /usr/include /usr/share/doc; do
  [ -d "$tree" ] || continue
  cp -al "$tree" "$work/$(basename "$tree")" 2>/dev/null || cp -a "$tree" "$work/$(basename "$tree")"
done
find "$work" -type l -delete  # links are named, not followed: leave them out of the figures
(cd "$work" && git init -q .)
# Every third file ignored by name in a .gitignore of its own directory
# (special characters escaped), so that each directory has its rules.
(cd "$work" && find . -path ./.git -prune -o -type f -print | sort | awk 'NR % 3 == 0' |
  while IFS= read -r f; do
    d=${f%/*} name=${f##*/}
    name=$(printf '%s' "$name" | sed 's/[][*?\\!# ]/\\&/g')
    printf '/%s\n' "$name" >>"$d/.gitignore"
  done)
# About half of what is left tracked: the directories of every other
# first level, added whole.
(cd "$work" && find include doc -mindepth 1 -maxdepth 1 | sort | awk 'NR % 2 == 0' |
  xargs -d '\n' git add -- 2>/dev/null || true)
files=$(find "$work" -path "$work/.git" -prune -o -type f -print | wc -l)
tracked=$(git -C "$work" ls-files | wc -l)
listed=$(git -C "$work" ls-files --cached --others --exclude-standard | wc -l)
echo "  work tree: $files files, $tracked tracked, $listed listed by git (the rest ignored)"
git -C "$work" ls-files -z --cached --others --exclude-standard | tr '\0' '\n' | sort >"$dir/git.names"
"$walkbench" "$work" | tr '\0' '\n' | sort >"$dir/walk.names"
if cmp -s "$dir/git.names" "$dir/walk.names"; then
  echo "  the walk's names equal git's ($(wc -l <"$dir/walk.names"))"
else
  echo "  the walk's names DIFFER from git's:"
  diff "$dir/git.names" "$dir/walk.names" | head -5
fi
read -r a b r <<<"$(paired "'$walkbench' '$work'" \
  "git -C '$work' ls-files -z --cached --others --exclude-standard")"
printf '  walk %6s s  git ls-files %6s s  ratio %s (<= 2: %s)\n' "$a" "$b" "$r" "$(verdict "$r" 2)"
