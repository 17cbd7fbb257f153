#!/bin/sh
# run-in-wine.sh <program.exe> [args...]
#
# Runs a Windows test program under wine64 with a private, quiet wine prefix
# in the build tree, so that tests neither touch nor depend on the user's
# ~/.wine and wine prints no debug chatter. `run-in-wine.sh --prepare`
# creates the prefix, which test discovery would not wait for, and starts a
# lasting server.
set -eu
: "${WINEPREFIX:=$(cd "$(dirname "$0")/../.." && pwd)/build-toolchains/wine-prefix}"
export WINEPREFIX
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=wine64
command -v "$wine" >/dev/null 2>&1 || wine=/usr/lib/wine/wine64
if [ "${1:-}" = "--prepare" ]; then
  # A server that outlives each test program by ten minutes, so that the
  # hundred-odd short runs do not each start one.
  server=/usr/lib/wine/wineserver
  [ -x "$server" ] || server=wineserver
  # A server of this prefix still running (from an earlier run) would keep
  # the wait below waiting: stop it first.
  "$server" -k 2>/dev/null || true
  "$wine" wineboot --init
  "$server" --wait
  "$server" --persistent=600
  # The first program run under a fresh server also starts wine's own
  # services, which keep that program's output open as long as they live:
  # run it here, with no output to hold, so that the tests' outputs close
  # when the tests end.
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
  exit 0
fi
exec "$wine" "$@"
