#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the AddressSanitizer + UBSan build,
# where every test runs once and the fuzz corpora are replayed; its own (sanitized) tools make
# the demo folder, which also runs them over all of the demo content. VEYRUN_TEST_TREES="release
# asan" first builds the whole release tree (programs, tools, tests and benchmarks) and runs its
# tests; the sanitizer tree then copies the release tree's demo folder. Prints the wall time of
# each stage as it ends, and all of them at the end (also when a stage fails).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VEYRUN_JOBS:-$(nproc)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

times=()
report() {
  [ ${#times[@]} -gt 0 ] || return 0
  echo "== stage times (wall)"
  printf '%s\n' "${times[@]}"
  printf '  %-17s %3d min %02d s\n' total $((SECONDS / 60)) $((SECONDS % 60))
}
trap report EXIT
stage() {  # stage <name> <command...>
  local name="$1" start=$SECONDS
  shift
  echo "== $name"
  "$@"
  local took=$((SECONDS - start))
  times+=("$(printf '  %-17s %3d min %02d s' "$name" $((took / 60)) $((took % 60)))")
  echo "== $name: $((took / 60)) min $((took % 60)) s"
}
# Four times as many tests as cores (as tools/stress-tests.sh runs them): most tests spend most
# of their time waiting for a child program, a display server or a socket.
run_tests() {
  ctest --test-dir "$root/build/$1" -j "$((jobs * 4))" --output-on-failure --timeout 600
}

stage setup "$root/tools/setup.sh"
# The tests start the local servers and the Python tools hundreds of times: their bytecode is
# made once here (it is read even where PYTHONDONTWRITEBYTECODE keeps Python from writing it).
# The tests run /usr/bin/python3 where there is one.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -m compileall -q "$root/tools" "$root/tests" >/dev/null
trees="${VEYRUN_TEST_TREES:-asan}"
demo_from=""
case " $trees " in
  *" release "*) stage "release build" "$root/tools/build.sh" release
                 stage "release tests" run_tests release
                 demo_from="$root/build/release" ;;
esac
# Without a release tree the sanitizer tree's tools make the demo folder: about twice the time
# of the optimised tools, far less than building a second tree for them.
VEYRUN_DEMO_FROM="$demo_from" stage "sanitizer build" "$root/tools/build.sh" asan
stage "sanitizer tests" run_tests asan
