#!/usr/bin/env bash
# release.sh [--package-only] [out-dir]
#
# Builds the shipped libraries (presets portable-x86_64 and portable-aarch64:
# glibc 2.17 or newer, SQLite inside), runs their tests on Debian 11's
# userland (aarch64 under qemu-user), checks each library's exports, NEEDED
# entries and newest glibc symbol version, and packs one archive:
#   linux-x86_64/, linux-aarch64/   `cmake --install` trees: lib/ with both
#                                   libraries (stripped, mode 0755),
#                                   lib/debug/.build-id/ their debug files,
#                                   include/ (with vellicor_jni.h), lib/cmake/,
#                                   lib/pkgconfig/
#   java/vellicor-quorvane.jar      the Java binding with both architectures'
#                                   (stripped) libraries inside, when java/
#                                   builds a jar
#   RELEASE.txt                     the commit, the measured floors, the SQLite
#                                   inside, how each file was checked, SHA-256s
#
# Reproducible: two runs from one commit give the same bytes. Every time
# stamp is SOURCE_DATE_EPOCH (default: the commit's time), tar entries are
# sorted with owner and group 0, gzip stores no name or time, the jar is
# rewritten with sorted entries and fixed times, and the compilers write
# paths relative to the source tree. scripts/checks/reproducible-release.sh
# tests it.
#
# --package-only packs again from the build trees and test logs of an earlier
# full run, without building or testing (that check's second run).
# out-dir (default build/release-package) may be relative or absolute.
set -euo pipefail
cd "$(dirname "$0")/.."
package_only=0
if [[ ${1:-} == --package-only ]]; then
  package_only=1
  shift
fi
out=${1:-build/release-package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
((package_only)) || scripts/install-deps.sh
jobs=$(nproc)
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="vellicor-quorvane-$version-linux"
stage="$out/$name"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
commit=$(git describe --always --dirty)
rm -rf "$stage" "$out/$name.tar.gz"
mkdir -p "$stage"
notes="$stage/RELEASE.txt"
# Test logs stay with their build trees, where --package-only finds them.
test_log() { echo "build/portable-$1/release-tests.log"; }

# The aarch64 build first: its libraries go into the x86-64 build's jar.
archs=(aarch64 x86_64)
natives_aarch64=build/portable-x86_64-extra-natives
for arch in "${archs[@]}"; do
  preset=portable-$arch
  if ((!package_only)); then
    scripts/make-sysroot.sh "$arch"
    extra=()
    if [[ $arch == x86_64 ]]; then
      extra=(-DVORN_JAR_EXTRA_NATIVES="$PWD/$natives_aarch64")
    fi
    cmake --preset "$preset" "${extra[@]}" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" | tee "$(test_log "$arch")"
    if [[ $arch == aarch64 ]]; then
      rm -rf "$natives_aarch64"
      mkdir -p "$natives_aarch64/natives/linux-aarch64"
      cp "build/$preset"/vellicor-ffi/libvellicor_ffi.so "build/$preset"/quorvane-ffi/libquorvane_ffi.so \
        "build/$preset"/java/glue/libvorn_natives_jni.so "$natives_aarch64/natives/linux-aarch64/"
    fi
  fi
  [[ -f $(test_log "$arch") ]] || { echo "no test log of $preset: run without --package-only" >&2; exit 1; }
  cmake --install "build/$preset" --prefix "$stage/linux-$arch" >/dev/null
  # The JNI glue ships beside the two libraries (in the jar and the archive)
  # and is stripped with them.
  cp "build/$preset/java/glue/libvorn_natives_jni.so" "$stage/linux-$arch/lib/"
  objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "build/$preset/CMakeCache.txt")
  scripts/release/strip-with-debug.sh "${objcopy:-objcopy}" "$stage/linux-$arch"
done

jar=build/portable-x86_64/java/vellicor-quorvane.jar
if [[ -f "$jar" ]]; then
  mkdir -p "$stage/java"
  replace=()
  for arch in x86_64 aarch64; do
    for lib in libvellicor_ffi.so libquorvane_ffi.so libvorn_natives_jni.so; do
      jar --list --file "$jar" | grep -qx "natives/linux-$arch/$lib" ||
        { echo "the jar lacks natives/linux-$arch/$lib" >&2; exit 1; }
      replace+=("natives/linux-$arch/$lib=$stage/linux-$arch/lib/$lib")
    done
  done
  # The jar carries the same stripped files as the archive, in fixed order
  # with fixed times.
  python3 scripts/release/repack-jar.py "$jar" "$stage/java/vellicor-quorvane.jar" \
    "$SOURCE_DATE_EPOCH" "${replace[@]}"
else
  echo "note: java/ builds no jar (target vellicor_quorvane_jar); the archive has none"
fi
if ((!package_only)); then
  # The developer build of the preset goes back to jarring its own libraries only.
  cmake --preset portable-x86_64 -DVORN_JAR_EXTRA_NATIVES= >/dev/null
fi

sqlite_source=$(sed -n 's/^VELLICOR_SQLITE_SOURCE_DIR:PATH=//p' build/portable-x86_64/CMakeCache.txt)
{
  echo "$name"
  echo
  echo "Built with g++ 12 (C++20, libstdc++ and libgcc linked statically) against"
  echo "Debian 11's glibc 2.31, by scripts/release.sh from commit $commit."
  echo "Hardened: -fstack-protector-strong, -D_FORTIFY_SOURCE=2, full RELRO, no"
  echo "executable stack. Libraries stripped; their debug files are under"
  echo "linux-<cpu>/lib/debug/.build-id/, named by GNU build-id."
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
  echo "  Linux x86-64: glibc 2.17 or newer, any x86-64 CPU."
  echo "  Linux aarch64: glibc 2.17 or newer, any ARMv8-A CPU."
  echo "  Wider instructions are only chosen at run time. The symbol versions set"
  echo "  the floor; the tests ran on glibc 2.31."
  echo
  echo "SQLite inside libvellicor_ffi (its symbols hidden):"
  if [[ -n $sqlite_source && -f $sqlite_source/SOURCE.txt ]]; then
    sed 's/^/  /' "$sqlite_source/SOURCE.txt"
  else
    echo "  none: built with VELLICOR_SYSTEM_SQLITE=ON, libsqlite3.so.0 needed"
  fi
  echo
  echo "How each file was checked:"
  for arch in x86_64 aarch64; do
    how="on Debian 11's userland (glibc 2.31): test programs through its own loader, the JVM test with its OpenJDK 17 under qemu-x86_64, the Java binding suites with the build machine's JDK"
    [[ $arch == aarch64 ]] && how="under qemu-aarch64 with Debian 11's arm64 userland (glibc 2.31, OpenJDK 17)"
    summary=$(grep -E 'tests passed|tests failed' "$(test_log "$arch")" | tail -1)
    echo "  linux-$arch: every test of the build run $how: $summary"
    echo "    including the ABI tests (exact export list, NEEDED limited to the C"
    echo "    runtime, no glibc symbol version above 2.17), the C smoke host, the JVM"
    echo "    test, and a C program built against this installed tree through CMake"
    echo "    and pkg-config."
  done
  if [[ -f "$stage/java/vellicor-quorvane.jar" ]]; then
    echo "  java/vellicor-quorvane.jar: built and tested by the x86-64 build; holds"
    echo "    natives/linux-x86_64/ and natives/linux-aarch64/, the same files as above."
  fi
  echo
  echo "SHA-256:"
  (cd "$stage" && find . -type f ! -name RELEASE.txt | LC_ALL=C sort | xargs sha256sum | sed 's/^/  /')
} >"$notes"

# Same bytes from the same files: sorted entries, no owner names, one time.
tar -C "$out" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mtime="@$SOURCE_DATE_EPOCH" --mode='u+rwX,go+rX,go-w' -cf - "$name" |
  gzip -n -9 >"$out/$name.tar.gz"
echo "release archive: $out/$name.tar.gz"
cat "$notes"
