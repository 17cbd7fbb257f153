#!/usr/bin/env bash
# strip-with-debug.sh <objcopy> <install-prefix>
#
# Strips each shared library in <install-prefix>/lib and keeps its debug
# information beside it, found by build-id as debuggers look for it:
#   lib/libX.so                                stripped, with a .gnu_debuglink
#   lib/debug/.build-id/<xx>/<rest>.debug      objcopy --only-keep-debug
# (<xx><rest> is the library's GNU build-id in hex). With the prefix
# installed as /usr, gdb and debuginfod-style tools find the file under
# /usr/lib/debug/.build-id. <objcopy> is the target toolchain's, which reads
# that architecture's ELF files. Libraries end up mode 0755.
set -euo pipefail
objcopy=$1
prefix=$(cd "$2" && pwd)
shopt -s nullglob
libs=("$prefix"/lib/*.so)
((${#libs[@]})) || { echo "strip-with-debug.sh: no library in $prefix/lib" >&2; exit 1; }
for lib in "${libs[@]}"; do
  id=$(readelf -n "$lib" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
  [[ ${#id} -gt 2 ]] || { echo "strip-with-debug.sh: $lib has no build-id" >&2; exit 1; }
  debug="$prefix/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  mkdir -p "$(dirname "$debug")"
  "$objcopy" --only-keep-debug "$lib" "$debug"
  chmod 0644 "$debug"
  "$objcopy" --strip-all "$lib"
  # The link names the debug file and records its CRC: a debugger that
  # finds a file of that name checks it is this library's.
  (cd "$(dirname "$debug")" && "$objcopy" --add-gnu-debuglink="$(basename "$debug")" "$lib")
  chmod 0755 "$lib"
done
