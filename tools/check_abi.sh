#!/usr/bin/env bash
# check_abi.sh <library.so> <expected-exports-file> <allowed,needed,sonames> [max-glibc]
#
# Fails when the library's dynamic symbol table defines any symbol other than
# the expected exports, lacks one of them, or needs a shared library outside
# the allowed list. Prints the newest GLIBC symbol version the library needs:
# the oldest glibc a server must have to load it; fails if that is newer
# than max-glibc (e.g. 2.17) when given. Uses only readelf, which reads any
# architecture's ELF files.
set -euo pipefail
lib=$1 expected=$2 allowed=$3 max_glibc=${4:-}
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

# A library with SQLite inside shows none of it: no sqlite3_* symbol in the
# dynamic table, defined or wanted (one wanted would bind to whatever
# libsqlite3 the host happens to have loaded).
if [[ ",$allowed," != *,libsqlite3.so.0,* ]]; then
  sqlite_symbols=$(readelf --dyn-syms --wide "$lib" | awk '$8 ~ /^sqlite3_/ {print $8}')
  if [[ -n "$sqlite_symbols" ]]; then
    echo "sqlite3_* symbols in the dynamic symbol table:"; echo "$sqlite_symbols"; status=1
  fi
fi

soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
echo "SONAME: $soname"
echo "NEEDED: $(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
echo "exports: $(echo "$actual" | wc -l)"
# The version needs (.gnu.version_r) are what the loader checks.
# musl libraries have none: grep then finds nothing, which is no error.
newest=$({ readelf -V --wide "$lib" | grep -o 'Name: GLIBC_[0-9.]*' || true; } | sed 's/Name: //' |
  sort -u -V | tail -1)
echo "newest glibc symbol version required: ${newest:-none}"
if [[ -n "$max_glibc" && -n "$newest" ]]; then
  highest=$(printf '%s\n%s\n' "GLIBC_$max_glibc" "$newest" | sort -V | tail -1)
  if [[ "$highest" != "GLIBC_$max_glibc" ]]; then
    echo "needs $newest, newer than the supported GLIBC_$max_glibc:"
    readelf --dyn-syms --wide "$lib" | grep -F "@$newest" || true
    status=1
  fi
fi
[[ "$soname" == "$(basename "$lib")" ]] || { echo "SONAME differs from file name"; status=1; }
exit $status
