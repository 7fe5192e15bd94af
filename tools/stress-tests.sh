#!/usr/bin/env bash
# Runs tests again and again on a busy machine, to find the ones that only hold when it is quiet:
#   tools/stress-tests.sh [ctest regex] [repeats]       (default: every test, 20 repeats)
# Builds the release and the sanitizer tree, keeps every core busy with stress-ng, runs the chosen
# tests in each tree with `ctest --repeat until-fail:N -j<4 x cores>`, and prints the tests that
# failed at least once. Exits 1 when any did. The cores are the ones this process may use, so
# `taskset -c 0,1 tools/stress-tests.sh` acts out a two-core machine.
# Environment: STRESS_TREES (default "release asan"), STRESS_JOBS (ctest jobs, default 4 x cores),
# STRESS_LOAD (stress-ng CPU workers, default one per core; 0 for none).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
regex="${1:-.}"
repeats="${2:-20}"
cores="$(nproc)"
jobs="${STRESS_JOBS:-$((4 * cores))}"
load="${STRESS_LOAD:-$cores}"
trees="${STRESS_TREES:-release asan}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for kind in $trees; do
  echo "== $kind build"
  VEYRUN_JOBS="${VEYRUN_JOBS:-$cores}" "$root/tools/build.sh" "$kind"
done

stress_pid=""
stop_load() {
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
    stress_pid=""
  fi
}
trap stop_load EXIT
if [ "$load" -gt 0 ]; then
  if ! command -v stress-ng >/dev/null; then
    echo "stress-ng missing: run tools/setup.sh" >&2
    exit 2
  fi
  stress-ng --cpu "$load" --quiet &
  stress_pid=$!
fi

logs="$(mktemp -d)"
status=0
for kind in $trees; do
  echo "== $kind: tests matching '$regex', until-fail:$repeats, -j$jobs, $load stress-ng CPU workers on $cores cores"
  start=$SECONDS
  ctest --test-dir "$root/build/$kind" -R "$regex" --repeat "until-fail:$repeats" -j "$jobs" \
        --output-on-failure --timeout 600 >"$logs/$kind.log" 2>&1 || true
  # ctest lists each test that failed in any repeat once, under this heading.
  failed="$(sed -n '/The following tests FAILED:/,$p' "$logs/$kind.log" |
            sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (.*)$/\1/p' | sort -u)"
  summary="$(grep -E '^[0-9]+% tests passed' "$logs/$kind.log" || echo 'no ctest summary')"
  echo "$kind: $summary ($((SECONDS - start)) s); log $logs/$kind.log"
  if grep -q 'No tests were found' "$logs/$kind.log"; then
    echo "$kind: no test matches '$regex'"
    status=1
  elif [ -n "$failed" ]; then
    echo "$kind: failed at least once:"
    echo "$failed" | sed 's/^/  /'
    status=1
  else
    echo "$kind: no test failed"
  fi
done
exit $status
