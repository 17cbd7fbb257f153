#!/bin/sh
# run-in-sysroot.sh <x86_64|aarch64> <sysroot> <program> [args...]
#
# Runs a program built by a portable preset on the sysroot's C library:
# x86-64 programs through the sysroot's own loader, whose library path puts
# the sysroot's libraries before the machine's; aarch64 programs under
# qemu-user, which looks up the loader and every library in the sysroot.
set -eu
arch=$1 sysroot=$2
shift 2
case "$arch" in
  x86_64)
    exec "$sysroot/lib64/ld-linux-x86-64.so.2" \
      --library-path "$sysroot/lib/x86_64-linux-gnu:$sysroot/usr/lib/x86_64-linux-gnu" "$@" ;;
  aarch64)
    exec qemu-aarch64 -L "$sysroot" "$@" ;;
  *)
    echo "run-in-sysroot.sh: unknown architecture $arch" >&2
    exit 2 ;;
esac
