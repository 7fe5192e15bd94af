#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh <release|asan|fuzz|tsan> [targets...]
# tsan without targets builds the launcher and platform tests with ThreadSanitizer and runs the
# launcher, sound and network tests (the code where threads meet).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"; shift || true
jobs="${VEYRUN_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$root"
# Objects do not depend on the folder they were built in (paths are relative to the base folder),
# so every checkout and worktree of the project shares the cache.
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
case "$kind" in
  # The fuzz corpora are replayed in the sanitizer tree, where a finding shows.
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
                 -DVEYRUN_FUZZ_REPLAY=OFF) ;;
  # In the sanitizer tree a CTest test runs up to ten cases of one suite in one process (the
  # sanitizers' start and leak check cost more than most cases). VEYRUN_DEMO_FROM=<build tree>:
  # copy that tree's demo folder instead of making it with this tree's sanitized tools.
  # clang compiles the test programs in two thirds of gcc's time (the sanitizer build is most of
  # the CI's time); gcc where clang is missing.
  asan)    compilers=()
           if command -v clang++ >/dev/null; then compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++); fi
           args=("${compilers[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVEYRUN_SANITIZE=ON -DVEYRUN_BENCH=OFF -DVEYRUN_TOOLS=OFF
                 -DVEYRUN_TEST_CASES_PER_PROCESS=10 -DVEYRUN_DEMO_FROM="${VEYRUN_DEMO_FROM:-}") ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEYRUN_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  tsan)    tsan="-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer"
           args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$tsan" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$tsan"
                 -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DVEYRUN_BENCH=OFF) ;;
  *) echo "usage: tools/build.sh <release|asan|fuzz|tsan> [targets...]" >&2; exit 2 ;;
esac
# The configure step is quiet but can take a while on a first run: say what is happening.
echo "build.sh: configuring build/$kind (cmake)"
# Libraries in unity batches in every tree (a tree configured before kept its cached setting).
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${args[@]}" \
  -DVEYRUN_UNITY_LIBRARIES="${VEYRUN_UNITY_LIBRARIES:-ON}" >/dev/null
echo "build.sh: building in build/$kind (ninja)"
if [ $# -gt 0 ]; then
  cmake --build "$root/build/$kind" -j "$jobs" --target "$@"
elif [ "$kind" = tsan ]; then
  cmake --build "$root/build/$kind" -j "$jobs" --target launcher_tests platform_tests
  # Every launcher test, and the platform tests of the sound and network folders (by suite).
  suites=$( { "$root/build/tsan/launcher_tests" --gtest_list_tests | grep -v '^ ';
              grep -rhoE '^TEST(_F|_P)?\( *[A-Za-z0-9_]+' "$root/tests/platform/sound" "$root/tests/platform/net" |
                sed -E 's/.*\( *//; s/$/./'; } | sed 's/\.$//' | sort -u | paste -sd'|')
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    ctest --test-dir "$root/build/$kind" -R "^([A-Za-z0-9_]+/)?($suites)\." -j "${VEYRUN_TEST_JOBS:-4}" --output-on-failure
else
  cmake --build "$root/build/$kind" -j "$jobs"
fi
