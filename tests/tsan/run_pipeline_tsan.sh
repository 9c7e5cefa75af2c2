#!/usr/bin/env bash
# Builds the pipeline tests with ThreadSanitizer in a tree of their own and runs them; any data
# race fails the run. Usage: tests/tsan/run_pipeline_tsan.sh [build dir, default build-tsan]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-tsan}
mkdir -p "$build"
# The image operations' target_clones resolvers run before the sanitizer runtime starts, so
# function entry/exit hooks are left out (accesses are still checked; reports show one frame
# per access plus inlined callers).
flags="-fsanitize=thread --param=tsan-instrument-func-entry-exit=0"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=$flags" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
# Only the pipeline tests: the rest of the tree is never built here.
ninja -j2 -C "$build" tavio_pipeline_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66 ${TSAN_OPTIONS:-}" \
  "$build/tests/tavio_pipeline_tests"
