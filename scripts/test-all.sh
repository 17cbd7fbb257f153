#!/usr/bin/env bash
# Builds and runs every test: release (with the ABI checks and the JVM tests),
# debug (AddressSanitizer + UndefinedBehaviorSanitizer) and tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
for preset in release debug tsan; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== clang (thread-safety analysis)"; cmake --preset clang >/dev/null && cmake --build --preset clang -j "$jobs"
# Extra checks that are not CTest tests (fuzzing, generated-table reproduction)
# live in scripts/checks/, one executable script each.
for check in scripts/checks/*.sh; do
  [[ -e "$check" ]] || continue
  echo "=== $check"
  "$check"
done
echo "all tests passed"
