#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each of them for a while, starting
# from the seeds in fuzz/corpus/<target>. A finding is kept as a crash file
# in build-fuzz/findings and fails the run.
#   tools/fuzz.sh runs N      each target for N inputs (the short run of CI)
#   tools/fuzz.sh seconds N   each target for N seconds (a long run)
#   tools/fuzz.sh deep N      each target for N inputs in all over
#                             FUZZ_JOBS workers (4); what it learns is merged,
#                             minimised, back into fuzz/corpus/<target>
# FUZZ_TARGETS="census_reader help" runs only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-runs}
amount=${2:-20000}
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-4}
only=${FUZZ_TARGETS:-}

CXX=clang++ cmake -S . -B "$build" -DQUILVEN_FUZZ=ON -DQUILVEN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-6}" >/dev/null

case $kind in
  runs) limit=(-runs="$amount") ;;
  seconds) limit=(-max_total_time="$amount") ;;
  deep) limit=(-runs=$(( (amount + jobs - 1) / jobs ))) ;;
  *) echo "usage: $0 runs N | seconds N | deep N" >&2; exit 2 ;;
esac

# The targets that read their input from a file write one every run: in
# memory where the machine has such a place.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

findings=$(realpath -m "$build/findings")
mkdir -p "$findings"

# One long run over several workers, its corpus kept.
deep_run() {  # target name seeds
  local target name=$2 seeds=$3
  target=$(realpath "$1")
  local work logs fresh start runs
  work=$(realpath -m "$build/deep/$name/corpus")
  logs=$(realpath -m "$build/deep/$name/logs")
  rm -rf "$work" "$logs"
  mkdir -p "$work" "$logs" "$seeds"
  cp -r "$seeds"/. "$work"/
  start=$(date +%s)
  # Each job writes fuzz-N.log in the current directory.
  if ! (cd "$logs" && "$target" -close_fd_mask=3 -jobs="$jobs" -workers="$jobs" "${limit[@]}" \
          -artifact_prefix="$findings/$name-" "$work" >"$logs/main.log" 2>&1); then
    status=1
  fi
  runs=$(cat "$logs"/fuzz-*.log | grep -Eo 'Done [0-9]+ runs' | awk '{s += $2} END {print s + 0}')
  fresh=$(mktemp -d)
  # Minimised to the inputs that reach new edges: a small corpus to keep,
  # from which a run soon finds the finer features again.
  "$target" -merge=1 -use_counters=0 "$fresh" "$work" >"$logs/merge.log" 2>&1
  rm -rf "$seeds"
  mkdir -p "$seeds"
  cp "$fresh"/* "$seeds"/ 2>/dev/null || true
  rm -rf "$fresh"
  local found
  found=$(find "$findings" -name "$name-*" -newermt "@$start" | wc -l)
  echo "$name: $runs runs in $(( $(date +%s) - start )) s over $jobs workers," \
       "$found findings, corpus $(ls "$seeds" | wc -l) files"
  [ "$found" -eq 0 ] || status=1
}

status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  name=${name#fuzz_}
  if [ -n "$only" ] && [[ " $only " != *" $name "* ]]; then continue; fi
  seeds="fuzz/corpus/$name"
  log="$findings/fuzz_$name.log"
  if [ "$kind" = deep ]; then
    deep_run "$target" "$name" "$seeds"
    continue
  fi
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  # -close_fd_mask=3: the targets' own messages are not the fuzzer's output.
  if "$target" -close_fd_mask=3 "${limit[@]}" -artifact_prefix="$findings/fuzz_$name-" \
       "$work" >"$log" 2>&1; then
    echo "fuzz_$name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1)"
  else
    echo "fuzz_$name: FAILED, see $log" >&2
    tail -n 30 "$log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
