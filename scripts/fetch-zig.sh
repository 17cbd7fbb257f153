#!/usr/bin/env bash
# fetch-zig.sh [dir]
#
# Puts the pinned zig (the cross compiler of the musl, Windows and macOS
# builds: clang with musl, mingw-w64 and the macOS SDK stubs, and libc++ to
# link statically) in build-toolchains/zig-<version>, from PyPI's ziglang
# wheel. pip checks the wheel against the pinned SHA-256 before it is
# unpacked. Prints the path of the zig executable.
#
# The unpacked copy is then patched (scripts/zig-runtime-exports.patch) so
# that the C++ runtime zig builds from its own sources and links into every
# library keeps its symbols inside: on Windows its unwinder would otherwise
# be exported from each DLL (marked dllexport), on macOS the replaceable
# operators new and delete from each dylib (the compiler gives them default
# visibility). zig caches those runtime builds in the toolchain's folder
# (cache/, see cmake/cross/zig-common.cmake), so a toolchain unpacked anew
# also rebuilds its runtime from the patched sources.
#
# Safe to run again: an unpacked, patched toolchain is marked with the wheel's
# and the patch's checksums and left alone; a mark that differs (an older
# unpatched toolchain, or another patch) has it unpacked and patched anew.
set -euo pipefail
cd "$(dirname "$0")/.."

version=0.14.0
# ziglang-0.14.0-py3-none-manylinux_2_12_x86_64.manylinux2010_x86_64.musllinux_1_1_x86_64.whl
sha256=cd7ae02ac7b320937e920ea37f05194fbf3ac354faa7116a561f8118fb9c0210
case "$(uname -m)" in
  x86_64) platform=manylinux_2_12_x86_64 ;;
  *) echo "fetch-zig.sh: only x86-64 build machines are pinned" >&2; exit 2 ;;
esac

runtime_patch=scripts/zig-runtime-exports.patch
ready="$version $sha256 $(sha256sum "$runtime_patch" | cut -d' ' -f1)"

dir=${1:-build-toolchains/zig-$version}
stamp="$dir/.toolchain-ready"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$ready" ]]; then
  echo "$PWD/$dir/ziglang/zig"
  exit 0
fi

rm -rf "$dir"
mkdir -p "$dir/wheel"
echo "ziglang==$version --hash=sha256:$sha256" >"$dir/requirements.txt"
python3 -m pip download --quiet --no-deps --only-binary=:all: --platform "$platform" \
  --require-hashes -r "$dir/requirements.txt" -d "$dir/wheel" >&2
wheel=$(ls "$dir"/wheel/ziglang-"$version"-*.whl)
echo "$sha256  $wheel" | sha256sum --check --quiet
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$wheel" "$dir"
chmod +x "$dir/ziglang/zig"
rm -rf "$dir/wheel"
# Applied only where it is not applied yet, so that applying is idempotent.
if ! patch --directory="$dir/ziglang/lib" -p1 --reverse --dry-run --force --quiet \
       <"$runtime_patch" >/dev/null; then
  patch --directory="$dir/ziglang/lib" -p1 --forward --quiet <"$runtime_patch" >&2
fi
echo "$ready" >"$stamp"
echo "$PWD/$dir/ziglang/zig"
