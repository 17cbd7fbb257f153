#!/usr/bin/env bash
# Runs the status-message test that switches the C locale to one with a
# decimal comma. Most build machines have no such locale installed, so the
# ctest run skips it; here one is compiled into a scratch directory and the
# test binary finds it through LOCPATH.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests=build/release/quorvane-telemetry/quorvane_telemetry_tests
[[ -x $tests ]] || { echo "build the release preset first"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
localedef -i de_DE -f UTF-8 "$scratch/de_DE.UTF-8"
out=$(LOCPATH=$scratch "$tests" --gtest_filter='StatusReport.IgnoresTheLocale')
echo "$out" | tail -1
grep -q '\[  PASSED  \] 1 test' <<<"$out" && ! grep -q SKIPPED <<<"$out"
