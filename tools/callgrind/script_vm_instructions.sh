#!/usr/bin/env bash
# Instructions per run of each Kibra benchmark script and of its Lua 5.1 twin under callgrind:
# the stable figure of the script VM's speed on machines too noisy for timings.
#   tools/callgrind/script_vm_instructions.sh [case names...]   (default: Loop Fib Text)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
command -v valgrind >/dev/null || { echo "valgrind is not installed (tools/setup.sh)" >&2; exit 1; }
"$root/tools/build.sh" release bench_engine_script_vm >/dev/null
bench="$root/build/release/bench_engine_script_vm"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(Loop Fib Text)

# Inclusive instructions of the benchmark lambda registered n-th (1 = Kibra, 2 = Lua).
inclusive() {
  callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
    grep "LambdaBenchmark<main::{lambda(benchmark::State&)#$2}>::Run" | head -1 | awk '{gsub(",", "", $1); print $1}'
}

printf "%-6s %16s %16s %8s\n" case "Kibra Ir/run" "Lua 5.1 Ir/run" "ratio"
for c in "${cases[@]}"; do
  out="$work/$c.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" \
    --benchmark_filter="^BM_(Kibra|ReferenceLua51)/$c\$" --benchmark_min_time=0.001 >"$work/$c.txt" 2>/dev/null
  # Iterations each case ran (the last column of its line).
  ki=$(awk '/^BM_Kibra\//{print $NF}' "$work/$c.txt")
  li=$(awk '/^BM_ReferenceLua51\//{print $NF}' "$work/$c.txt")
  k=$(( $(inclusive "$out" 1) / ki ))
  l=$(( $(inclusive "$out" 2) / li ))
  printf "%-6s %16d %16d %8.2f\n" "$c" "$k" "$l" "$(echo "$l / $k" | bc -l)"
done
