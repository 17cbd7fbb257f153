#!/usr/bin/env bash
# compare-exports.sh <reference.so> <other library>...
#
# Fails unless every other library defines exactly the same exported
# symbols as the reference: a portable or cross build must export what the
# native build exports, no more and no less. Reads ELF (.so, readelf), PE
# (.dll, the export table through objdump -p) and Mach-O (.dylib, llvm-nm;
# the leading underscore of C names dropped) from the outside.
#
# Every C++ runtime symbol stays inside on every platform (on Windows and
# macOS, zig's runtime is patched for it: scripts/fetch-zig.sh). The one
# exception is the pair of symbols zig's Mach-O linker defines itself in every
# dylib (__mh_dylib_header, ___dso_handle: the image's own header), which it
# exports whatever the objects say and which no exported-symbols list can
# reach, as it takes none; they are not the library's code and are left out
# here by their exact names (scripts/check-macos.sh prints them).
set -euo pipefail
exports() {
  case "$(head -c 4 "$1" | od -An -tx1 | tr -d ' ')" in
    7f454c46)  # ELF
      readelf --dyn-syms --wide "$1" |
        awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") && $4 != "SECTION" && $4 != "FILE" {print $8}' |
        sed 's/@.*//' | sort -u ;;
    4d5a*)  # PE
      objdump -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d |
        awk 'NF {print $NF}' | sort -u ;;
    cffaedfe|cefaedfe)  # Mach-O 64-bit
      llvm-nm -g --defined-only --just-symbol-name "$1" |
        grep -Evx '__mh_dylib_header|___dso_handle' |
        sed 's/^_//' | sort -u ;;
    *) echo "unknown library format: $1" >&2; return 1 ;;
  esac
}
reference=$1
shift
status=0
for lib in "$@"; do
  if diff <(exports "$reference") <(exports "$lib") >/dev/null; then
    echo "same exports as the native build ($(exports "$lib" | wc -l)): $lib"
  else
    echo "exports differ from $reference: $lib"
    diff <(exports "$reference") <(exports "$lib") || true
    status=1
  fi
done
exit $status
