#!/usr/bin/env bash
# Builds and runs every test: release (with the ABI checks and the JVM tests),
# debug (AddressSanitizer + UndefinedBehaviorSanitizer), tsan, and the two
# portable builds that ship: x86-64 and aarch64 linked against Debian 11's
# glibc, their tests run on that userland (aarch64 under qemu-user), packed
# into the release archive; then the checks in scripts/checks/ (among them
# the minimal Debian root without SQLite and the reproducible release).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
started=$SECONDS
for preset in release debug tsan; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== clang (thread-safety analysis)"; cmake --preset clang >/dev/null && cmake --build --preset clang -j "$jobs"

portable_started=$SECONDS
# The release script builds and tests both portable builds (what ships) and
# packs them; given an absolute folder, as a packager might.
echo "=== portable-aarch64, portable-x86_64 and the release archive"
scripts/release.sh "$PWD/build/release-package"
# Every build of a library exports the same symbols: the developer builds,
# the shipped ones, and the benchmark's build on the system's SQLite.
scripts/compare-exports.sh build/release/vellicor-ffi/libvellicor_ffi.so \
  build/{debug,tsan,portable-x86_64,portable-aarch64}/vellicor-ffi/libvellicor_ffi.so \
  build/release/bench/libvellicor_ffi_system_sqlite.so
scripts/compare-exports.sh build/release/quorvane-ffi/libquorvane_ffi.so \
  build/{debug,tsan,portable-x86_64,portable-aarch64}/quorvane-ffi/libquorvane_ffi.so
echo "portable builds and the release took $((SECONDS - portable_started)) s"

# Extra checks that are not CTest tests (fuzzing, generated-table reproduction)
# live in scripts/checks/, one executable script each.
for check in scripts/checks/*.sh; do
  [[ -e "$check" ]] || continue
  echo "=== $check"
  check_started=$SECONDS
  "$check"
  echo "$check took $((SECONDS - check_started)) s"
done
echo "all tests passed in $((SECONDS - started)) s"
