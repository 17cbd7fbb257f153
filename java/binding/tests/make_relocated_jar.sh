#!/usr/bin/env bash
# make_relocated_jar.sh <javac> <jar tool> <out.jar> <natives stage dir> <sources...>
#
# The binding compiled into the package shaded.plugin.io.vorn.natives, as a
# plugin's shading step relocates it, with the same natives: the suites check
# that such a copy binds and shares the state.
set -euo pipefail
javac=$1 jar=$2 out=$3 stage=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/classes"
for f in "$@"; do
  sed -e 's/^package io\.vorn\.natives;/package shaded.plugin.io.vorn.natives;/' "$f" > "$work/src/$(basename "$f")"
done
"$javac" --release 17 -encoding UTF-8 -nowarn -d "$work/classes" "$work"/src/*.java
rm -f "$out"
"$jar" --create --file "$out" -C "$stage" natives -C "$work/classes" .
