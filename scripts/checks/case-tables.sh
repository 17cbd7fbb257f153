#!/usr/bin/env bash
# Regenerates the Unicode case tables from the installed Unicode Character
# Database into a temporary file and fails unless the committed file is
# identical, byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."
ucd=${UCD_DIR:-/usr/share/unicode}
committed=quorvane-core/src/case_tables.h
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 quorvane-core/src/gen_case_tables.py --ucd "$ucd" --out "$tmp/case_tables.h"
if cmp -s "$committed" "$tmp/case_tables.h"; then
  echo "case tables: $committed reproduced byte for byte"
else
  echo "case tables: $committed differs from what the generator makes:"
  diff -u "$committed" "$tmp/case_tables.h" | head -40
  exit 1
fi
