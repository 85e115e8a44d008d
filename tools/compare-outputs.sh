#!/usr/bin/env bash
# Runs two builds of the program over the same inputs and option sets and
# shows every difference in what they write (standard output and standard
# error) and in their exit codes: a change that should leave every report
# and JSON document as it was is checked against the binary from before it.
#
#   bash tools/compare-outputs.sh OLD_BINARY NEW_BINARY [BENCHGEN]
#
# The inputs: the sample files, the test data, every benchmark kind below
# and above the size that goes to the workers (BENCHGEN, default
# build/bench/quilven_benchgen), and crafted files (a SUB inside, ESC runs,
# CR LF and UTF-8 sequences across the read and worker boundaries, names
# that are not UTF-8). Each with every option set (the byte map's too), on
# one worker and on the default, named and through a pipe; then all of them
# as one list of files (--files0-from, the text lines and JSON Lines). The
# minute in the header is masked.
# Prints the number of differences; exit code 1 when there are any.
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
gen=${3:-$root/build/bench/quilven_benchgen}
[ -x "$gen" ] || { echo "no benchmark generator at $gen (build it, or give its path)" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/quilven-compare.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/in" "$dir/out"

cp "$root"/samples/* "$root"/tests/data/* "$dir/in/"
for kind in text esctext escx escE escrandom random onebyte lf longlines utf8; do
  "$gen" "$kind" 3 "$dir/in/$kind-3M"   # counted on the main thread alone
  "$gen" "$kind" 9 "$dir/in/$kind-9M"   # large enough for the workers
done

python3 - "$dir/in" <<'EOF'
import os, random, sys
d = sys.argv[1]
rng = random.Random(17)
def put(name, data):
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
def text(n):
    return bytes(rng.choice(b'abc de\r\n\x1b') for _ in range(n))
edges = [20480, 20480 + 65536, 20480 + 2 * 65536, 1 << 20, 3 << 20, 5 << 20]
# ESC runs of every length up to 5 ending at, before and after each edge.
big = bytearray(b'x' * (6 << 20))
for e in edges:
    for run in range(1, 6):
        for shift in (-3, -1, 0, 1, 2):
            at = e + shift + run * 97 - 300
            big[at:at + run] = b'\x1b' * run
put('escruns', bytes(big[: 200000]))
put('escruns-large', bytes(big))
# CR at the last byte before each edge, LF after it; lines across edges.
crlf = bytearray(text(6 << 20))
for e in edges:
    crlf[e - 1:e + 1] = b'\r\n'
put('cr-at-edges', bytes(crlf[:200000]))
put('cr-at-edges-large', bytes(crlf))
# A SUB inside: early, at an edge, deep inside a large file.
put('sub-early', text(5000) + b'\x1a' + text(5000))
put('sub-at-edge', text(20479) + b'\x1a' + text(70000))
put('sub-large', text((5 << 20) + 12345) + b'\x1a' + text(1 << 20))
put('sub-after-esc', text(30000) + b'\x1b\x1a\x1b\x1b' + text(30000))
# UTF-8: valid text with sequences cut by the edges, and faults.
u = bytearray()
while len(u) < (6 << 20):
    u += rng.choice([b'a', b'bc ', b'\r\n', '\u00e6'.encode(), '\u20ac'.encode(),
                     '\U0001F600'.encode()])
put('utf8-valid-large', bytes(u))
bad = bytearray(u)
for e in edges:
    bad[e] = 0xC3
put('utf8-faults-large', bytes(bad))
put('utf8-crafted', b'\xef\xbb\xbfok\xe2\x82\xc3\xf0\x9f\x98\xc3\xed\xa0\x80\xc0\xaf\xf4\x90\x80\x80'
    b'\xc2\x85\x80\xbf\xe0\x80x' * 2000)
put('empty', b'')
put('one-esc', b'\x1b')
# Names that are not UTF-8: a lead byte third or fourth in a sequence.
put('name-\xe2\x82\xc3'.encode('latin-1').decode('utf-8', 'surrogateescape'), b'name\r\n')
put('name-\xf0\x9f\x98\xc3'.encode('latin-1').decode('utf-8', 'surrogateescape'), b'name\n')
EOF

option_sets=("" "/E /T" "/C1" "/SUB" "/U" "/E/T/U/SUB" "--json" "--json /U /SUB" "--map"
             "--map /U /C1 /SUB")
differences=0
runs=0
# One run of one binary: what it writes and its exit code, the header's
# minute masked.
run() {  # binary, threads ("" for the default), how (file/pipe), input, options...
  local bin=$1 threads=$2 how=$3 input=$4
  shift 4
  local -a env_args=()
  [ -n "$threads" ] && env_args=(QUILVEN_THREADS="$threads")
  local code=0
  if [ "$how" = pipe ]; then
    # With no argument at all the program shows its help: /D (on, as by
    # default) makes it count standard input instead.
    [ $# -eq 0 ] && set -- /D
    cat "$input" | env "${env_args[@]}" "$bin" "$@" >"$dir/out/stdout" 2>"$dir/out/stderr" || code=$?
  else
    env "${env_args[@]}" "$bin" "$input" "$@" >"$dir/out/stdout" 2>"$dir/out/stderr" </dev/null || code=$?
  fi
  sed -E 's/At: [0-9]{4}-[0-9]{2}-[0-9]{2}  [0-9]{2}:[0-9]{2}/At: DATE TIME/' "$dir/out/stdout"
  echo "--- stderr"
  cat "$dir/out/stderr"
  echo "--- exit $code"
}

cd "$dir/in"
for input in *; do
  for options in "${option_sets[@]}"; do
    for threads in 1 ""; do
      for how in file pipe; do
        # shellcheck disable=SC2086
        run "$old" "$threads" "$how" "./$input" $options >"$dir/out/old"
        # shellcheck disable=SC2086
        run "$new" "$threads" "$how" "./$input" $options >"$dir/out/new"
        runs=$((runs + 1))
        if ! cmp -s "$dir/out/old" "$dir/out/new"; then
          differences=$((differences + 1))
          echo "DIFFERS: $input [$options] threads=${threads:-default} $how"
          diff "$dir/out/old" "$dir/out/new" | head -20 || true
        fi
      done
    done
  done
done
# Many files: one list of every input above (twice, so that the window of
# results turns over), with a missing name and a directory among them, read
# from a file and from a pipe; the text lines and JSON Lines.
list_options=("" "/U" "/SUB /U" "/C1" "--json" "--json /U /SUB")
: >"$dir/list"
for pass in 1 2; do
  for input in *; do printf './%s\0' "$input" >>"$dir/list"; done
  printf 'missing-file\0.\0' >>"$dir/list"
done
printf '%s\0' "$dir/in/letter.txt" >>"$dir/list"
many() {  # binary, threads, how (file/pipe), options...
  local bin=$1 threads=$2 how=$3
  shift 3
  local -a env_args=()
  [ -n "$threads" ] && env_args=(QUILVEN_THREADS="$threads")
  local code=0
  if [ "$how" = pipe ]; then
    env "${env_args[@]}" "$bin" --files0-from=- "$@" <"$dir/list" >"$dir/out/stdout" 2>"$dir/out/stderr" || code=$?
  else
    env "${env_args[@]}" "$bin" --files0-from="$dir/list" "$@" >"$dir/out/stdout" 2>"$dir/out/stderr" </dev/null || code=$?
  fi
  cat "$dir/out/stdout"
  echo "--- stderr"
  cat "$dir/out/stderr"
  echo "--- exit $code"
}
for options in "${list_options[@]}"; do
  for threads in 1 4 ""; do
    for how in file pipe; do
      # shellcheck disable=SC2086
      many "$old" "$threads" "$how" $options >"$dir/out/old"
      # shellcheck disable=SC2086
      many "$new" "$threads" "$how" $options >"$dir/out/new"
      runs=$((runs + 1))
      if ! cmp -s "$dir/out/old" "$dir/out/new"; then
        differences=$((differences + 1))
        echo "DIFFERS: --files0-from [$options] threads=${threads:-default} $how"
        diff "$dir/out/old" "$dir/out/new" | head -20 || true
      fi
    done
  done
done
echo "$runs runs of each binary, $differences differences"
[ "$differences" -eq 0 ]
