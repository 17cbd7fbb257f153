#!/usr/bin/env bash
# check_pe_exports.sh <library.dll> <expected-exports-file>
#
# Fails when the DLL's export table names any symbol other than the expected
# exports, or lacks one of them. Anything linked in that marks its own
# functions dllexport (a C++ runtime's unwinder, say) would add to the table
# unseen by the build, since the linker honours every such mark. Reads the
# table with objdump, which reads PE files on any build machine.
set -euo pipefail
lib=$1 expected=$2
status=0

actual=$(objdump -p "$lib" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d |
  awk 'NF {print $NF}' | sort -u)
wanted=$(grep -v '^$' "$expected" | sort -u)

extra=$(comm -13 <(echo "$wanted") <(echo "$actual"))
missing=$(comm -23 <(echo "$wanted") <(echo "$actual"))
if [[ -n "$extra" ]]; then echo "unexpected exported symbols:"; echo "$extra"; status=1; fi
if [[ -n "$missing" ]]; then echo "missing exports:"; echo "$missing"; status=1; fi
echo "exports: $(echo "$actual" | grep -c .)"
exit $status
