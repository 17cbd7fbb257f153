#!/usr/bin/env bash
# Builds the plugin-like project against the published binding, as a plugin
# author's machine would: Maven, the build's Maven repository, plugins and
# JUnit from Maven Central (fetched once into a local repository under the
# build tree, offline after that). Then checks what came out: both shaded
# jars hold the binding relocated and no JNA, one keeps Multi-Release and
# the other does not. Last, compiles the reload and safepoint checks.
#
# plugin_build.sh <mvn> <JDK home for Maven> <local Maven repo> <binding Maven repo> <version>
#                 <binding test sources> <binding jar> <output dir> <JUnit platform version>
set -euo pipefail
mvn=$1 java_home=$2 m2=$3 binding_repo=$4 version=$5 binding_tests=$6 binding_jar=$7 out=$8 junit=$9
here=$(cd "$(dirname "$0")" && pwd)
started=$SECONDS

# A release version is never fetched again once in the local repository, so
# the copy of the binding from an earlier build is dropped first.
rm -rf "$m2/io/vorn"
mkdir -p "$m2" "$out"
# Every plugin and dependency version is pinned, so once the local
# repository holds them Maven asks Maven Central for nothing (checked with
# Central unreachable); -o would not do, since offline Maven also refuses the
# binding's file:// repository.
mvn_args=(-B -ntp -q -f "$here/pom.xml" -Dmaven.repo.local="$m2"
          -Dvorn.repo.url="file://$binding_repo" -Dvorn.version="$version"
          -Dbinding.tests="$binding_tests" -Dplugin.build.dir="$out/maven"
          -Djunit.platform.version="$junit" package)
JAVA_HOME=$java_home "$mvn" "${mvn_args[@]}"
echo "maven build: $((SECONDS - started)) s"

jar_tool=$java_home/bin/jar
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
for jar in plugin-multi-release plugin-plain; do
  listing=$("$jar_tool" --list --file "$out/maven/$jar.jar")
  manifest=$(unzip -p "$out/maven/$jar.jar" META-INF/MANIFEST.MF | tr -d '\r')
  grep -q '^com/sun/jna/' <<<"$listing" && fail "$jar.jar holds JNA classes"
  grep -q '^io/vorn/natives/[A-Z]' <<<"$listing" && fail "$jar.jar holds classes of io.vorn.natives that were not relocated"
  grep -q '^org/example/plugin/libs/vorn/Vellicor.class$' <<<"$listing" || fail "$jar.jar lacks the relocated binding"
  grep -q '^org/example/plugin/libs/vorn/VellicorTest.class$' <<<"$listing" || fail "$jar.jar lacks the relocated suite"
  grep -q '^org/junit/' <<<"$listing" && fail "$jar.jar holds JUnit"
  if [[ $jar == plugin-multi-release ]]; then
    grep -q '^Multi-Release: true$' <<<"$manifest" || fail "$jar.jar lost Multi-Release"
  else
    grep -q '^Multi-Release:' <<<"$manifest" && fail "$jar.jar kept Multi-Release"
  fi
  versioned=$(grep -c '^META-INF/versions/[0-9]*/.*\.class$' <<<"$listing" || true)
  unrelocated=$(grep -c '^META-INF/versions/[0-9]*/io/vorn/' <<<"$listing" || true)
  echo "$jar.jar: $(grep -c '\.class$' <<<"$listing") classes, $versioned under META-INF/versions" \
       "($unrelocated of them not relocated)"
  # The plugin's own code, run from the shaded jar alone.
  run=$("$java_home/bin/java" -Djava.io.tmpdir="$out/maven" -cp "$out/maven/$jar.jar" org.example.plugin.ExamplePlugin 2>&1 || true)
  grep -q '^binding package=org.example.plugin.libs.vorn$' <<<"$run" && grep -q '^calls=ok$' <<<"$run" ||
    fail "$jar.jar: the plugin's calls through its relocated copy failed: $run"
done
# The published jar itself must be as plain: nothing of JNA inside.
"$jar_tool" --list --file "$binding_jar" | grep -q '^com/sun/jna/' && fail "the published jar holds JNA classes"

rm -rf "$out/checks"
"$java_home/bin/javac" --release 17 -encoding UTF-8 -Xlint:all -Werror -cp "$binding_jar" -d "$out/checks" \
  "$here/checks/ReloadCheck.java" "$here/checks/SafepointCheck.java"
echo "plugin build and checks: $((SECONDS - started)) s"
if ((failures)); then
  exit 1
fi
echo "plugin jars OK"
