#!/usr/bin/env bash
# make-musl-root.sh <aarch64> [dir]
#
# Creates, when missing, the folder the musl-aarch64 tests run in under
# qemu-user: Debian 12's arm64 musl package (the C library, which is also
# its own loader, /lib/ld-musl-aarch64.so.1), only unpacked. The musl
# x86-64 tests need none: Debian's musl package on the machine runs them.
#
# The default dir is build-sysroot/musl-<arch> in the source tree (ignored by
# git). Safe to run again: a finished root is marked and left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:?usage: make-musl-root.sh <aarch64> [dir]}
case "$arch" in
  aarch64) deb_arch=arm64 ;;
  *) echo "unknown architecture: $arch" >&2; exit 2 ;;
esac
dir=${2:-build-sysroot/musl-$arch}
source scripts/debian-mirror.sh
mirror=$(debian_mirror)
recipe="1 musl"
stamp="$dir/.root-ready"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$recipe" ]]; then
  exit 0
fi

sudo=""
[[ $(id -u) == 0 ]] || sudo=sudo
echo "creating the Debian 12 $deb_arch musl root in $dir"
$sudo rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
$sudo mmdebstrap --quiet --variant=extract --architectures="$deb_arch" --include=musl \
  bookworm "$dir" "deb $mirror bookworm main" "deb $mirror bookworm-updates main"
$sudo chown -R "$(id -u):$(id -g)" "$dir"
rm -rf "$dir/var/cache/apt" "$dir/var/lib/apt/lists"
[[ -e "$dir/lib/ld-musl-$arch.so.1" ]] || { echo "musl loader missing in $dir" >&2; exit 1; }
echo "$recipe" >"$stamp"
echo "musl root ready: $dir"
