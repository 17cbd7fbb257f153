#!/usr/bin/env bash
# Builds the release libraries and runs the demo host on its built-in defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
build/release/tools/demo_host
