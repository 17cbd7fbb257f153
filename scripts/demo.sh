#!/usr/bin/env bash
# Builds the release libraries and the Java binding, then runs the Java demo:
# a plugin's day on the server through the binding (block database, block
# edits, energy ticks, chat filter, redstone clock, status message, troll
# lines), with the time of every step. The demo world lives in
# build/demo/demo-world.db; delete it to create it anew.
# The C demo host stays available as build/release/tools/demo_host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vellicor_quorvane_demo >/dev/null
{ read -r java; read -r classpath; } < build/release/java/demo-command.txt
exec "$java" --enable-native-access=ALL-UNNAMED -cp "$classpath" ServerDemo build/demo/demo-world.db
