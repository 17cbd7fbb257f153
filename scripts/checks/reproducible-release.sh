#!/usr/bin/env bash
# reproducible-release.sh
#
# The release is the same bytes however often it is made from one commit: the
# archive of a full scripts/release.sh run (the one scripts/test-all.sh makes
# in build/release-package; made here when missing) and that of a second full
# run, from a checkout of the same commit at another path, into a folder given
# by a relative path, are byte-identical: the archive, the jar and
# RELEASE.txt. The second run builds everything from scratch (both
# architectures, the JNI glue, the jar) and runs the tests again, so nothing
# of the checkout's path, the time, the build's history or the order in which
# things were built can get into what ships.
set -euo pipefail
cd "$(dirname "$0")/../.."
first=$PWD/build/release-package
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="vellicor-quorvane-$version-linux"
[[ -f $first/$name.tar.gz ]] || scripts/release.sh "$first"

# The same commit checked out elsewhere, with any uncommitted change to
# tracked files carried over (then both runs say --dirty alike). The
# sysroots and the SQLite source cache are hard-linked (cheap, and unlike a
# symbolic link never resolved back to this tree), so that their paths sit
# inside the copy as they sit inside this tree.
copy=$PWD/build-repro/tree
cleanup() {
  git worktree remove --force "$copy" 2>/dev/null || rm -rf "$copy"
  git worktree prune
}
cleanup
mkdir -p "$(dirname "$copy")"
git worktree add --quiet --detach "$copy" HEAD
trap cleanup EXIT
if ! git diff --quiet HEAD; then
  git diff --binary HEAD | git -C "$copy" apply --whitespace=nowarn
fi
mkdir -p "$copy/build-sysroot" "$copy/build-deps"
for arch in x86_64 aarch64; do
  [[ -d build-sysroot/$arch ]] && cp -al "$PWD/build-sysroot/$arch" "$copy/build-sysroot/$arch"
done
cp -al "$PWD/build-deps/sqlite" "$copy/build-deps/sqlite"

second=build/release-package-again
started=$SECONDS
(cd "$copy" && scripts/release.sh "$second" >"$PWD/../release-again.log" 2>&1) || {
  tail -50 "$(dirname "$copy")/release-again.log" >&2
  echo "the second release run failed (log: $(dirname "$copy")/release-again.log)" >&2
  exit 1
}
status=0
for file in "$name.tar.gz" "$name/RELEASE.txt" "$name/java/vellicor-quorvane.jar"; do
  [[ -e $first/$file ]] || continue
  if ! cmp "$first/$file" "$copy/$second/$file"; then
    echo "two release runs differ in $file" >&2
    status=1
  fi
done
if ((status != 0)); then
  diff -r "$first/$name" "$copy/$second/$name" | head -40 >&2 || true
  exit 1
fi
echo "two full release runs, the second from scratch at another path ($((SECONDS - started)) s):" \
  "identical archives ($(sha256sum <"$first/$name.tar.gz" | cut -c1-16)...)"
