# The settings every benchmark script shares, sourced after `set -euo
# pipefail`: the build directory (first argument, default build), BENCH_MIB
# and BENCH_RUNS, the generator, the measuring program and the program
# itself, each checked to be built. Further tools are named as arguments to
# bench_require.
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
