#!/usr/bin/env bash
# The C and C++ sources are in the style of .clang-format (the generated
# case tables keep their own layout): a change that is not fails here.
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files '*.c' '*.cc' '*.cpp' '*.h' | grep -v '^quorvane-core/src/case_tables.h$' |
  xargs clang-format --dry-run -Werror
echo "sources formatted"
