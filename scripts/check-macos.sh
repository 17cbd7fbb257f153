#!/usr/bin/env bash
# check-macos.sh <library.dylib> <expected-exports-file> <minimum-macos>
#
# Checks a macOS library from the outside, as nothing here can run it: its
# exported C symbols are the expected ones; its oldest macOS (LC_BUILD_VERSION
# minos) is the given one; it links nothing but libSystem (the C runtime);
# on arm64, where macOS refuses unsigned code, it carries a code signature
# (LC_CODE_SIGNATURE: zig's linker signs ad hoc). Uses llvm-nm and
# llvm-objdump, which read any architecture's Mach-O files.
#
# The C++ runtime linked in keeps its symbols inside (zig's is patched for
# it: scripts/fetch-zig.sh). zig 0.14's Mach-O linker, which takes no
# exported-symbols list, also exports the two symbols it defines itself in
# every dylib (__mh_dylib_header and ___dso_handle, both the image's own
# header); they are printed and not counted, by their exact names, and any
# other symbol beyond the API fails the check.
set -euo pipefail
lib=$1 expected=$2 minos=$3
status=0
headers=$(llvm-objdump --macho --private-headers "$lib")

actual=$(llvm-nm -g --defined-only --just-symbol-name "$lib" | sort -u)
wanted=$(grep -v '^$' "$expected" | sed 's/^/_/' | sort -u)
missing=$(comm -23 <(echo "$wanted") <(echo "$actual"))
extra=$(comm -13 <(echo "$wanted") <(echo "$actual"))
linker_defined='^(__mh_dylib_header|___dso_handle)$'
linker_extra=$(echo "$extra" | grep -E "$linker_defined" || true)
other_extra=$(echo "$extra" | grep -vE "$linker_defined" | grep -v '^$' || true)
if [[ -n "$missing" ]]; then echo "missing exports:"; echo "$missing"; status=1; fi
if [[ -n "$other_extra" ]]; then echo "unexpected exported symbols:"; echo "$other_extra"; status=1; fi
echo "exports: $(echo "$wanted" | wc -l) of the API" \
     "(+$(echo "$linker_extra" | grep -c . || true) defined by the linker: $(echo $linker_extra))"

found_minos=$(echo "$headers" | awk '/cmd LC_BUILD_VERSION/ {b = 1} b && $1 == "minos" {print $2; exit}')
platform=$(echo "$headers" | awk '/cmd LC_BUILD_VERSION/ {b = 1} b && $1 == "platform" {print $2; exit}')
echo "platform: $platform, minimum macOS: $found_minos"
[[ "$platform" == "macos" ]] || { echo "not built for macOS"; status=1; }
[[ "$found_minos" == "$minos" ]] || { echo "minimum macOS $found_minos, expected $minos"; status=1; }

linked=$(echo "$headers" | awk '/cmd LC_LOAD_DYLIB/ {b = 1} b && $1 == "name" {print $2; b = 0}')
echo "links: $(echo "$linked" | tr '\n' ' ')"
while read -r dylib; do
  [[ -z "$dylib" || "$dylib" == /usr/lib/libSystem.B.dylib ]] ||
    { echo "links beyond the C runtime: $dylib"; status=1; }
done <<<"$linked"

install_name=$(echo "$headers" | awk '/cmd LC_ID_DYLIB/ {b = 1} b && $1 == "name" {print $2; exit}')
echo "install name: $install_name"
[[ "$install_name" == "@rpath/$(basename "$lib")" ]] || { echo "install name is not @rpath/$(basename "$lib")"; status=1; }

cpu=$(llvm-objdump --macho --private-header "$lib" | awk '$1 == "MH_MAGIC_64" {print $2; exit}')
echo "cpu: $cpu"
if [[ "$cpu" == "ARM64" ]]; then
  if echo "$headers" | grep -q 'cmd LC_CODE_SIGNATURE'; then
    echo "code signature: present"
  else
    echo "code signature: missing (macOS on arm64 refuses to load unsigned code)"; status=1
  fi
fi
exit $status
