#!/usr/bin/env bash
# fetch-zig.sh [dir]
#
# Puts the pinned zig (the cross compiler of the musl, Windows and macOS
# builds: clang with musl, mingw-w64 and the macOS SDK stubs, and libc++ to
# link statically) in build-toolchains/zig-<version>, from PyPI's ziglang
# wheel. pip checks the wheel against the pinned SHA-256 before it is
# unpacked. Prints the path of the zig executable.
#
# Safe to run again: an unpacked toolchain is marked and left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

version=0.14.0
# ziglang-0.14.0-py3-none-manylinux_2_12_x86_64.manylinux2010_x86_64.musllinux_1_1_x86_64.whl
sha256=cd7ae02ac7b320937e920ea37f05194fbf3ac354faa7116a561f8118fb9c0210
case "$(uname -m)" in
  x86_64) platform=manylinux_2_12_x86_64 ;;
  *) echo "fetch-zig.sh: only x86-64 build machines are pinned" >&2; exit 2 ;;
esac

dir=${1:-build-toolchains/zig-$version}
stamp="$dir/.toolchain-ready"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$version $sha256" ]]; then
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
echo "$version $sha256" >"$stamp"
echo "$PWD/$dir/ziglang/zig"
