#!/usr/bin/env bash
# release.sh [out-dir]
#
# Builds the shipped libraries (presets portable-x86_64 and portable-aarch64:
# glibc 2.17 or newer), runs their tests on Debian 11's userland (aarch64
# under qemu-user), checks each library's exports, NEEDED entries and newest
# glibc symbol version, and packs one archive:
#   linux-x86_64/, linux-aarch64/   `cmake --install` trees: lib/ with both
#                                   libraries, include/, lib/cmake/, lib/pkgconfig/
#   java/vellicor-quorvane.jar      the Java binding with both architectures'
#                                   libraries inside (when java/ builds a jar)
#   RELEASE.txt                     the measured floors and how each file was checked
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/release-package}
scripts/install-deps.sh
jobs=$(nproc)
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="vellicor-quorvane-$version-linux"
stage="$out/$name"
rm -rf "$stage" "$out/$name.tar.gz"
mkdir -p "$stage"
notes="$stage/RELEASE.txt"

# The aarch64 build first: its libraries go into the x86-64 build's jar.
archs=(aarch64 x86_64)
for arch in "${archs[@]}"; do
  scripts/make-sysroot.sh "$arch"
  preset=portable-$arch
  extra=()
  if [[ $arch == x86_64 ]]; then
    extra=(-DVORN_JAR_EXTRA_NATIVES="$PWD/$out/natives-aarch64")
  fi
  cmake --preset "$preset" "${extra[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" | tee "$out/tests-$arch.log"
  cmake --install "build/$preset" --prefix "$stage/linux-$arch" >/dev/null
  if [[ $arch == aarch64 ]]; then
    rm -rf "$out/natives-aarch64"
    mkdir -p "$out/natives-aarch64/natives/linux-aarch64"
    cp "build/$preset"/vellicor-ffi/libvellicor_ffi.so "build/$preset"/quorvane-ffi/libquorvane_ffi.so \
      "build/$preset"/java/glue/libvorn_natives_jni.so "$out/natives-aarch64/natives/linux-aarch64/"
  fi
done

jar=build/portable-x86_64/java/vellicor-quorvane.jar
if [[ -f "$jar" ]]; then
  mkdir -p "$stage/java"
  cp "$jar" "$stage/java/"
  for arch in x86_64 aarch64; do
    for lib in libvellicor_ffi.so libquorvane_ffi.so libvorn_natives_jni.so; do
      jar --list --file "$jar" | grep -qx "natives/linux-$arch/$lib" ||
        { echo "the jar lacks natives/linux-$arch/$lib" >&2; exit 1; }
    done
  done
else
  echo "note: java/ builds no jar (target vellicor_quorvane_jar); the archive has none"
fi
# The developer build of the preset goes back to jarring its own libraries only.
cmake --preset portable-x86_64 -DVORN_JAR_EXTRA_NATIVES= >/dev/null

{
  echo "$name"
  echo
  echo "Built with g++ 12 (C++20, libstdc++ and libgcc linked statically) against"
  echo "Debian 11's glibc 2.31, by scripts/release.sh from commit $(git rev-parse --short HEAD)."
  echo
  echo "What a server needs:"
  for arch in x86_64 aarch64; do
    for lib in libvellicor_ffi.so libquorvane_ffi.so; do
      file="$stage/linux-$arch/lib/$lib"
      newest=$(readelf -V --wide "$file" | grep -o 'Name: GLIBC_[0-9.]*' | sed 's/Name: //' |
        sort -u -V | tail -1)
      needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
      echo "  linux-$arch/lib/$lib: newest symbol version $newest; NEEDED $needed"
    done
  done
  echo "  libvellicor_ffi.so also needs SQLite 3.20 or newer (libsqlite3.so.0)."
  echo "  Both together: RHEL 8+ (and its rebuilds), Debian 10+, Ubuntu 18.04+;"
  echo "  libquorvane_ffi.so alone also loads on glibc 2.17 (RHEL 7). Any x86-64 CPU,"
  echo "  any ARMv8-A CPU: wider instructions are only chosen at run time."
  echo "  The symbol versions set the floor; the tests ran on glibc 2.31."
  echo
  echo "How each file was checked:"
  for arch in x86_64 aarch64; do
    how="on Debian 11's userland (glibc 2.31, SQLite 3.34): test programs through its own loader, the JVM test with its OpenJDK 17 under qemu-x86_64, the Java binding suites with the build machine's JDK"
    [[ $arch == aarch64 ]] && how="under qemu-aarch64 with Debian 11's arm64 userland (glibc 2.31, SQLite 3.34, OpenJDK 17)"
    summary=$(grep -E 'tests passed|tests failed' "$out/tests-$arch.log" | tail -1)
    echo "  linux-$arch: every test of the build run $how: $summary"
    echo "    including the ABI tests (exact export list, NEEDED limited to the C runtime"
    echo "    and libsqlite3, no glibc symbol version above 2.17), the JVM test, and a C"
    echo "    program built against this installed tree through CMake and pkg-config."
  done
  if [[ -f "$stage/java/vellicor-quorvane.jar" ]]; then
    echo "  java/vellicor-quorvane.jar: built and tested by the x86-64 build; holds"
    echo "    natives/linux-x86_64/ and natives/linux-aarch64/, the same files as above."
  fi
  echo
  echo "SHA-256:"
  (cd "$stage" && find . -type f ! -name RELEASE.txt | sort | xargs sha256sum | sed 's/^/  /')
} >"$notes"

tar -C "$out" -czf "$out/$name.tar.gz" "$name"
echo "release archive: $out/$name.tar.gz"
cat "$notes"
