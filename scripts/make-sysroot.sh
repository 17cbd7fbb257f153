#!/usr/bin/env bash
# make-sysroot.sh <x86_64|aarch64> [dir]
#
# Creates, when missing, the Debian 11 (bullseye, glibc 2.31) userland that the
# portable builds link against and run their tests in: the C library and its
# headers, SQLite and ICU for the tests, GCC 10's unwinder (GCC 12's calls
# _dl_find_object, glibc 2.35), and OpenJDK 17 for the Java tests. Packages are only unpacked (mmdebstrap --variant=extract):
# nothing runs inside, so the same code serves a foreign architecture without
# emulation.
#
# The default dir is build-sysroot/<arch> in the source tree (ignored by git).
# Safe to run again: a finished sysroot is marked and left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:?usage: make-sysroot.sh <x86_64|aarch64> [dir]}
case "$arch" in
  x86_64) deb_arch=amd64 triple=x86_64-linux-gnu ;;
  aarch64) deb_arch=arm64 triple=aarch64-linux-gnu ;;
  *) echo "unknown architecture: $arch" >&2; exit 2 ;;
esac
dir=${2:-build-sysroot/$arch}
# The Debian archive this machine's apt already uses (its main "debian"
# entry), unless DEBIAN_MIRROR names another.
apt_mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '$1 == "URIs:" { for (i = 2; i <= NF; i++) print $i }' | grep -E '/debian/?$' | head -n1 || true)
  [[ -n "$uri" ]] || uri=$(cat /etc/apt/sources.list 2>/dev/null |
        awk '$1 == "deb" { print ($2 ~ /^\[/) ? $3 : $2 }' | grep -E '/debian/?$' | head -n1 || true)
  echo "${uri%/}"
}
mirror=${DEBIAN_MIRROR:-$(apt_mirror)}
if [[ -z "$mirror" ]]; then
  echo "make-sysroot.sh: no Debian archive in the apt sources; set DEBIAN_MIRROR" >&2
  exit 1
fi
# Bump when the package list or the fix-ups below change, so that existing
# sysroots are rebuilt.
recipe=5
packages=(
  libc6-dev linux-libc-dev libgcc-10-dev
  libsqlite3-dev libicu-dev
  openjdk-17-jre-headless
)

stamp="$dir/.sysroot-ready"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$recipe ${packages[*]}" ]]; then
  exit 0
fi

sudo=""
[[ $(id -u) == 0 ]] || sudo=sudo
echo "creating the Debian 11 $deb_arch sysroot in $dir"
$sudo rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
include=$(IFS=,; echo "${packages[*]}")
# bullseye-security has no arm64 on every mirror; bullseye-updates carries the
# point-release fixes.
$sudo mmdebstrap --quiet --variant=extract --architectures="$deb_arch" \
  --include="$include" \
  bullseye "$dir" "deb $mirror bullseye main" "deb $mirror bullseye-updates main"
$sudo chown -R "$(id -u):$(id -g)" "$dir"
# The package lists and downloaded archives are not needed after unpacking.
rm -rf "$dir/var/cache/apt" "$dir/var/lib/apt/lists"

# Absolute symlinks (libm.so -> /lib/...) would point into the host when the
# linker or the loader follows them from outside: make them relative.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  [[ "$target" == /* ]] || continue
  rel=$(realpath -m --relative-to="$(dirname "$link")" "$dir$target")
  ln -sfn "$rel" "$link"
done < <(find "$dir" -type l -print0)

# Linker scripts (libc.so, libpthread.so, libm.so) name absolute paths; the
# linker resolves them inside --sysroot, so they stay as they are.

# GCC 10's static unwinder, alone in a folder so that searching it first
# replaces only libgcc_eh.a, not the rest of GCC 12's runtime.
mkdir -p "$dir/usr/lib/portable-unwind"
ln -sfn "../gcc/$triple/10/libgcc_eh.a" "$dir/usr/lib/portable-unwind/libgcc_eh.a"
[[ -f "$dir/usr/lib/portable-unwind/libgcc_eh.a" ]] || { echo "libgcc_eh.a missing in $dir" >&2; exit 1; }

# The loader's cache, which unpacking alone does not write. Programs run
# under qemu-user read it instead of the machine's, whose x86-64 entries
# (libstdc++ for the JVM) would otherwise point at the machine's libraries.
ldconfig -r "$dir"

# The JVM is run directly from its folder: no alternatives are set up.
java="$dir/usr/lib/jvm/java-17-openjdk-$deb_arch/bin/java"
[[ -x "$java" ]] || { echo "OpenJDK 17 missing in $dir" >&2; exit 1; }

echo "$recipe ${packages[*]}" >"$stamp"
echo "sysroot ready: $dir"
