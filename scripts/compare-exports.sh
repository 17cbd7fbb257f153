#!/usr/bin/env bash
# compare-exports.sh <reference.so> <other.so>...
#
# Fails unless every other library defines exactly the same dynamic symbols
# as the reference: a portable or cross build must export what the native
# build exports, no more and no less.
set -euo pipefail
exports() {
  readelf --dyn-syms --wide "$1" |
    awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") && $4 != "SECTION" && $4 != "FILE" {print $8}' |
    sed 's/@.*//' | sort -u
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
