#!/usr/bin/env bash
# Builds and runs every test: release (with the ABI checks and the JVM tests),
# debug (AddressSanitizer + UndefinedBehaviorSanitizer), tsan, and the two
# portable builds that ship: x86-64 and aarch64 linked against Debian 11's
# glibc, their tests run on that userland (aarch64 under qemu-user).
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
for arch in x86_64 aarch64; do
  echo "=== portable-$arch"
  scripts/make-sysroot.sh "$arch"
  cmake --preset "portable-$arch" >/dev/null
  cmake --build --preset "portable-$arch" -j "$jobs"
  ctest --preset "portable-$arch" -j "$jobs"
done
for lib in vellicor-ffi/libvellicor_ffi.so quorvane-ffi/libquorvane_ffi.so; do
  scripts/compare-exports.sh "build/release/$lib" "build/portable-x86_64/$lib" \
    "build/portable-aarch64/$lib"
done
echo "portable builds took $((SECONDS - portable_started)) s"

# Extra checks that are not CTest tests (fuzzing, generated-table reproduction)
# live in scripts/checks/, one executable script each.
for check in scripts/checks/*.sh; do
  [[ -e "$check" ]] || continue
  echo "=== $check"
  "$check"
done
echo "all tests passed in $((SECONDS - started)) s"
