#!/usr/bin/env bash
# reproducible-release.sh
#
# The release is the same bytes however often it is made from one commit:
#  1. the archive of a full scripts/release.sh run (the one scripts/test-all.sh
#     makes in build/release-package; made here when missing) and a second
#     run packing again from the same builds into another folder, given by a
#     relative path, are byte-identical (archive, jar, RELEASE.txt);
#  2. the shipped x86-64 libraries built once more from scratch, from a copy
#     of the tree at another path, stripped the same way, equal the archive's
#     libraries and debug files byte for byte: nothing of the checkout's path,
#     the time or the build's history gets into them.
set -euo pipefail
cd "$(dirname "$0")/../.."
first=$PWD/build/release-package
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="vellicor-quorvane-$version-linux"
[[ -f $first/$name.tar.gz ]] || scripts/release.sh "$first"

second=build/release-package-again
rm -rf "$second"
scripts/release.sh --package-only "$second" >/dev/null
for file in "$name.tar.gz" "$name/RELEASE.txt" "$name/java/vellicor-quorvane.jar"; do
  [[ -e $first/$file ]] || continue
  if ! cmp "$first/$file" "$second/$file"; then
    echo "two release runs differ in $file" >&2
    exit 1
  fi
done
echo "two release runs: identical archives ($(sha256sum <"$first/$name.tar.gz" | cut -c1-16)...)"

# A from-scratch build elsewhere: the tracked files (with any uncommitted
# change) copied; the sysroot and the SQLite cache hard-linked (cheap, and
# unlike a symbolic link never resolved back to this tree), so that their
# paths sit inside the copy as they sit inside this tree.
copy=$PWD/build-repro/tree
rm -rf "$copy"
mkdir -p "$copy"
git ls-files -z | xargs -0 cp --parents -t "$copy"
mkdir -p "$copy/build-sysroot" "$copy/build-deps"
cp -al "$PWD/build-sysroot/x86_64" "$copy/build-sysroot/x86_64"
cp -al "$PWD/build-deps/sqlite" "$copy/build-deps/sqlite"
(
  cd "$copy"
  cmake --preset portable-x86_64 >/dev/null
  cmake --build --preset portable-x86_64 --target vellicor_ffi quorvane_ffi vorn_natives_jni >/dev/null
  cmake --install build/portable-x86_64 --prefix "$copy/installed" >/dev/null
  # As scripts/release.sh does: the JNI glue ships beside the libraries.
  cp build/portable-x86_64/java/glue/libvorn_natives_jni.so "$copy/installed/lib/"
  objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' build/portable-x86_64/CMakeCache.txt)
  scripts/release/strip-with-debug.sh "${objcopy:-objcopy}" "$copy/installed"
)
shipped=$first/$name/linux-x86_64/lib
status=0
while read -r file; do
  if ! cmp "$copy/installed/lib/$file" "$shipped/$file"; then
    echo "rebuilt from another path, $file differs" >&2
    status=1
  fi
done < <(cd "$shipped" && find . -name '*.so' -o -name '*.debug' | LC_ALL=C sort)
((status == 0)) || exit 1
echo "rebuilt from scratch at another path: the same stripped libraries and debug files"
rm -rf "$PWD/build-repro" "$second"
