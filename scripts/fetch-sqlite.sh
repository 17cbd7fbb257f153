#!/usr/bin/env bash
# fetch-sqlite.sh [cache-dir]
#
# Makes the SQLite that libvellicor_ffi compiles in: the amalgamation
# (sqlite3.c, sqlite3.h) generated from Debian 12's source package of SQLite,
# that is SQLite's release with the security fixes Debian applies to it.
# The package version and the SHA-256 of each of its files are pinned below;
# any other content fails. Prints the folder holding sqlite3.c, sqlite3.h and
# SOURCE.txt (what was taken, with checksums) as its last line on stdout;
# everything else goes to stderr.
#
# Cached in <cache-dir> (default build-deps/sqlite, which git ignores): a
# second run only prints the folder. The package comes through apt, from the
# Debian mirrors this machine's apt already uses, with a private apt state in
# the cache (the machine's own apt configuration is left untouched). Needs
# apt-get, dpkg-source, tclsh, make and a C compiler for this machine (the
# amalgamation is generated here; cross builds compile it with their own
# compiler).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

package=sqlite3
version=3.40.1-2+deb12u2
upstream=3.40.1
pinned_sha256="\
ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23  sqlite3_3.40.1-2+deb12u2.dsc
aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655  sqlite3_3.40.1.orig.tar.xz
a5e95a18d1b59729278860559ded78751b9163ffb5bb906c5cd24c015f71d5fd  sqlite3_3.40.1.orig-www.tar.xz
0843bc12e4364076477935ce313a6d0796fd899a989ff18ebb6545540e10e4ca  sqlite3_3.40.1-2+deb12u2.debian.tar.xz"
# What those files generate: the generation is deterministic, so a different
# amalgamation means a different generator, not a different SQLite.
amalgamation_sha256="\
9103996659b43b18d2fddac6c86ccf74b00afed17ada2275433be2fd01607f4a  sqlite3.c
9222d6a9e53903389cc09b103b55f786074b5cc8cb0f52a494d54eddf27559ef  sqlite3.h"

cache=${1:-$root/build-deps/sqlite}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
work=$cache/$version
out=$work/amalgamation

# Several builds may configure at once (presets, cross builds): one makes it.
exec 9>"$cache/.lock"
flock 9
if [[ -f $out/.ready ]]; then
  echo "$out"
  exit 0
fi

log() { echo "fetch-sqlite: $*" >&2; }
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources" \
  "$work/download"

# deb-src twins of the machine's configured deb entries, in a private list.
sources=$work/apt/sources
shopt -s nullglob
for f in /etc/apt/sources.list.d/*.sources; do
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$sources/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] || continue
  sed -n -E 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$sources/$(basename "$f").list"
done
shopt -u nullglob
apt_options=(
  -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$sources"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1" -qq
)
log "reading the source package index"
# A mirror that lacks source indexes only warns; the package lookup below
# then says what is missing.
apt-get "${apt_options[@]}" update >&2 || log "apt-get update reported errors"
log "downloading $package $version"
(cd "$work/download" && apt-get "${apt_options[@]}" source --download-only "$package=$version" >&2)
if ! (cd "$work/download" && sha256sum --check --strict --quiet <<<"$pinned_sha256" >&2); then
  log "the downloaded files do not match the pinned SHA-256 sums"
  exit 1
fi

log "unpacking and applying Debian's patches"
(cd "$work/download" &&
  dpkg-source --no-check -x "${package}_${version}.dsc" "$work/src" >&2)

log "generating the amalgamation"
mkdir -p "$work/src/bld"
(
  cd "$work/src/bld"
  # A build for this machine: nothing of a cross build's settings applies.
  unset CC CFLAGS CPPFLAGS LDFLAGS CXX CXXFLAGS
  ../configure --disable-tcl --disable-readline >/dev/null
  make sqlite3.c >/dev/null
) >&2

mkdir -p "$out"
cp "$work/src/bld/sqlite3.c" "$work/src/bld/sqlite3.h" "$out/"
if ! (cd "$out" && sha256sum --check --strict --quiet <<<"$amalgamation_sha256" >&2); then
  log "the generated amalgamation differs from the pinned one"
  exit 1
fi
source_id=$(sed -n 's/^#define SQLITE_SOURCE_ID *"\(.*\)"/\1/p' "$out/sqlite3.h")
{
  echo "SQLite $upstream from Debian's source package $package $version"
  echo "SQLITE_SOURCE_ID: $source_id"
  echo "Debian's patches applied (debian/patches/series):"
  sed 's/^/  /' "$work/src/debian/patches/series"
  echo "SHA-256 of the source package files (pinned in scripts/fetch-sqlite.sh):"
  echo "$pinned_sha256" | sed 's/^/  /'
  echo "SHA-256 of the generated amalgamation (pinned too):"
  echo "$amalgamation_sha256" | sed 's/^/  /'
} >"$out/SOURCE.txt"
# The package files stay for reference; the unpacked tree and apt's index go.
rm -rf "$work/src" "$work/apt"
touch "$out/.ready"
log "ready: $out"
echo "$out"
