#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each of them for a while, starting
# from the seeds in fuzz/corpus/<target>. A finding is kept as a crash file
# in build-fuzz/findings and fails the run.
#   tools/fuzz.sh runs N      each target for N inputs (the short run of CI)
#   tools/fuzz.sh seconds N   each target for N seconds (a long run)
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-runs}
amount=${2:-20000}
build=${FUZZ_BUILD:-build-fuzz}

CXX=clang++ cmake -S . -B "$build" -DQUILVEN_FUZZ=ON -DQUILVEN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

case $kind in
  runs) limit=(-runs="$amount") ;;
  seconds) limit=(-max_total_time="$amount") ;;
  *) echo "usage: $0 runs N | seconds N" >&2; exit 2 ;;
esac

mkdir -p "$build/findings"
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  # -close_fd_mask=3: the targets' own messages are not the fuzzer's output.
  if "$target" -close_fd_mask=3 "${limit[@]}" -artifact_prefix="$build/findings/$name-" \
       "$work" >"$build/findings/$name.log" 2>&1; then
    echo "$name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$build/findings/$name.log" | tail -1)"
  else
    echo "$name: FAILED, see $build/findings/$name.log" >&2
    tail -n 30 "$build/findings/$name.log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
