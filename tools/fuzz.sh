#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer: tools/fuzz.sh <name> [seconds]
# New inputs go to build/fuzz/corpus-<name>; copy the interesting ones into tests/fuzz/corpus/<name>.
# The program's own console lines (standard output; the stage prints some messages there) are
# dropped; libFuzzer and the sanitizers report on standard error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="$1"; seconds="${2:-600}"
"$root/tools/build.sh" fuzz "fuzz_$name"
work="$root/build/fuzz/corpus-$name"
mkdir -p "$work" "$root/tests/fuzz/corpus/$name"
exec "$root/build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1 \
  "$work" "$root/tests/fuzz/corpus/$name"
