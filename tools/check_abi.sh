#!/usr/bin/env bash
# check_abi.sh <library.so> <expected-exports-file> <allowed,needed,sonames>
#
# Fails when the library's dynamic symbol table defines any symbol other than
# the expected exports, lacks one of them, or needs a shared library outside
# the allowed list. Prints the newest GLIBC symbol version the library needs:
# the oldest glibc a server must have to load it.
set -euo pipefail
lib=$1 expected=$2 allowed=$3
status=0

actual=$(readelf --dyn-syms --wide "$lib" |
  awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") && $4 != "SECTION" && $4 != "FILE" {print $8}' |
  sed 's/@.*//' | sort -u)
wanted=$(grep -v '^$' "$expected" | sort -u)

extra=$(comm -13 <(echo "$wanted") <(echo "$actual"))
missing=$(comm -23 <(echo "$wanted") <(echo "$actual"))
if [[ -n "$extra" ]]; then echo "unexpected exported symbols:"; echo "$extra"; status=1; fi
if [[ -n "$missing" ]]; then echo "missing exports:"; echo "$missing"; status=1; fi

IFS=, read -r -a allowed_list <<<"$allowed"
while read -r needed; do
  ok=0
  for a in "${allowed_list[@]}"; do [[ "$needed" == "$a" ]] && ok=1; done
  if [[ $ok == 0 ]]; then echo "unexpected NEEDED entry: $needed"; status=1; fi
done < <(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
echo "SONAME: $soname"
echo "NEEDED: $(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
echo "exports: $(echo "$actual" | wc -l)"
newest=$(objdump -T "$lib" | grep -o 'GLIBC_[0-9.]*' | sort -u -V | tail -1)
echo "newest glibc symbol version required: ${newest:-none}"
[[ "$soname" == "$(basename "$lib")" ]] || { echo "SONAME differs from file name"; status=1; }
exit $status
