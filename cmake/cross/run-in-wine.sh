#!/bin/sh
# run-in-wine.sh <program.exe> [args...]
#
# Runs a Windows test program under wine64 with a private, quiet wine prefix
# in the build tree, so that tests neither touch nor depend on the user's
# ~/.wine and wine prints no debug chatter. `run-in-wine.sh --prepare`
# creates the prefix (a minute or so), which test discovery would not wait
# for.
set -eu
: "${WINEPREFIX:=$(cd "$(dirname "$0")/../.." && pwd)/build-toolchains/wine-prefix}"
export WINEPREFIX
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=wine64
command -v "$wine" >/dev/null 2>&1 || wine=/usr/lib/wine/wine64
if [ "${1:-}" = "--prepare" ]; then
  "$wine" wineboot --init
  exec "${wine%64}server" --wait 2>/dev/null || exec wineserver --wait
fi
exec "$wine" "$@"
