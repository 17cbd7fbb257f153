#!/bin/sh
# run-in-wine.sh <program.exe> [args...]
#
# Runs a Windows test program under wine64 with a private, quiet wine prefix
# in the build tree (created on first use), so that tests neither touch nor
# depend on the user's ~/.wine and wine prints no debug chatter.
set -eu
: "${WINEPREFIX:=${PROJECT_WINE_PREFIX:-$(dirname "$0")/../../build-toolchains/wine-prefix}}"
export WINEPREFIX
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=wine64
command -v "$wine" >/dev/null 2>&1 || wine=/usr/lib/wine/wine64
exec "$wine" "$@"
