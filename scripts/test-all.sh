#!/usr/bin/env bash
# Builds and runs every test: release (with the ABI checks and the JVM tests),
# debug (AddressSanitizer + UndefinedBehaviorSanitizer), tsan, and the two
# portable builds that ship: x86-64 and aarch64 linked against Debian 11's
# glibc, their tests run on that userland (aarch64 under qemu-user), packed
# into the release archive; the cross builds made with zig: musl x86-64
# (tests on Debian's musl loader) and aarch64 (under qemu-user), Windows
# x86-64 (tests under wine64), macOS arm64 and x86-64 (built and checked
# from outside, not run); then the jars and the checks in scripts/checks/
# (among them the minimal Debian root without SQLite and the reproducible
# release).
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

# The cross builds: toolchain, musl root and wine prefix cached in the tree.
cross_started=$SECONDS
scripts/fetch-zig.sh >/dev/null
scripts/make-musl-root.sh aarch64
for preset in musl-x86_64 musl-aarch64 windows-x86_64 macos-aarch64 macos-x86_64; do
  stage_started=$SECONDS
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [[ $preset == macos-* ]]; then
    # Both libraries and the binding's JNI glue.
    for lib in vellicor-ffi/libvellicor_ffi quorvane-ffi/libquorvane_ffi java/glue/libvorn_natives_jni; do
      scripts/check-macos.sh "build/$preset/$lib.dylib" "build/$preset/$lib.exports" 11.0
    done
  elif [[ $preset == windows-* ]]; then
    # A wine server started now and kept for the whole run: one that a test
    # program started would hold that program's output open after it exits,
    # and test discovery would wait for it until its time-out.
    cmake/cross/run-in-wine.sh --prepare
    # One test at a time, and a test that fails is run once more: wine's
    # server sometimes drops a client under load ("recvmsg: Connection reset
    # by peer"), which fails whatever test was running, in our code or not.
    ctest --preset "$preset" -j 1 --repeat until-pass:2
  else
    ctest --preset "$preset" -j "$jobs"
  fi
  echo "$preset took $((SECONDS - stage_started)) s"
done
# The same exports in every cross build as in the native one.
for lib in vellicor_ffi quorvane_ffi; do
  dir=${lib/_ffi/-ffi}
  scripts/compare-exports.sh "build/release/$dir/lib$lib.so" \
    "build/musl-x86_64/$dir/lib$lib.so" "build/musl-aarch64/$dir/lib$lib.so" \
    "build/windows-x86_64/$dir/$lib.dll" \
    "build/macos-aarch64/$dir/lib$lib.dylib" "build/macos-x86_64/$dir/lib$lib.dylib"
done
echo "cross builds took $((SECONDS - cross_started)) s"

echo "=== jars (every platform, and one per platform)"
jar_args=()
base_jar=build/portable-x86_64/java/vellicor-quorvane.jar
[[ -f $base_jar ]] && jar_args=(--base "$base_jar")
scripts/assemble-jars.py "${jar_args[@]}"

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
