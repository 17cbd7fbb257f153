#!/usr/bin/env bash
# minimal-root.sh
#
# The shipped x86-64 libraries (preset portable-x86_64) in the smallest
# Debian a server image starts from: a minbase Debian 12 root
# (`mmdebstrap --variant=minbase`), which has no SQLite. Checks that the root
# really lacks libsqlite3, then runs the C smoke host (tools/smoke_host.c)
# inside it with chroot: both libraries load and answer, the block store
# saving to and loading from a database file through its own SQLite.
#
# The root is made once and kept in build-deps/minimal-root-bookworm (ignored
# by git); the portable build is configured and its three targets built
# when missing (incremental otherwise). Needs root for mmdebstrap and chroot.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=build-deps/minimal-root-bookworm
preset=portable-x86_64

if [[ ! -f $root.ready ]]; then
  rm -rf "$root"
  mkdir -p "$(dirname "$root")"
  # The Debian archive this machine's apt already uses: its sources files.
  sources=(/etc/apt/sources.list.d/*.sources)
  [[ -e ${sources[0]} ]] || sources=(/etc/apt/sources.list)
  echo "making a minbase Debian 12 root in $root"
  mmdebstrap --quiet --variant=minbase --mode=root bookworm "$root" "${sources[@]}"
  touch "$root.ready"
fi

found=$(find "$root" -name 'libsqlite3*' -print -quit)
if [[ -n $found ]] || chroot "$root" dpkg-query -W 'libsqlite3*' >/dev/null 2>&1; then
  echo "the minimal root has SQLite ($found): it cannot show that the libraries need none" >&2
  exit 1
fi

scripts/make-sysroot.sh x86_64 >/dev/null
[[ -f build/$preset/CMakeCache.txt ]] || cmake --preset "$preset" >/dev/null
cmake --build "build/$preset" --target vellicor_ffi quorvane_ffi smoke_host >/dev/null

smoke=$root/opt/smoke
rm -rf "$smoke"
mkdir -p "$smoke"
cp "build/$preset/vellicor-ffi/libvellicor_ffi.so" "build/$preset/quorvane-ffi/libquorvane_ffi.so" \
  "build/$preset/tools/smoke_host" "$smoke/"
chroot "$root" /opt/smoke/smoke_host /opt/smoke/libvellicor_ffi.so /opt/smoke/libquorvane_ffi.so /tmp
echo "minimal Debian 12 root without SQLite: both libraries load and pass the smoke run"
