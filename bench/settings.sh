# The settings every benchmark script shares, sourced after `set -euo
# pipefail`: the build directory (first argument, default build), BENCH_MIB
# and BENCH_RUNS, the generator, the measuring program and the program
# itself, each checked to be built. Further tools are named as arguments to
# bench_require. Also the processor one worker is pinned to (BENCH_CPU,
# default the last; "none" pins nothing), run_config to run a command as
# "one worker" or "all workers", and median.
build=$(cd "${1:-build}" && pwd)
mib=${BENCH_MIB:-256}
runs=${BENCH_RUNS:-5}
gen=$build/bench/quilven_benchgen
measure=$build/bench/quilven_measure
quilven=$build/quilven

bench_require() {
  local tool
  for tool in "$gen" "$measure" "$quilven" "$@"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (make bench)" >&2; exit 1; }
  done
}

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
one_cpu=()
if [ "$cpu" != none ] && command -v taskset >/dev/null; then one_cpu=(taskset -c "$cpu"); fi

run_config() {  # config, command...
  local config=$1; shift
  if [ "$config" = "one worker" ]; then
    env QUILVEN_THREADS=1 "${one_cpu[@]}" "$@"
  else
    env -u QUILVEN_THREADS "$@"
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
