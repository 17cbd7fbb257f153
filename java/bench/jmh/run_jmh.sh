#!/usr/bin/env bash
# Builds the JMH benchmarks against the published binding and runs them on
# each JVM given, then prints every figure beside its peer (jmh_summary.py).
# Not part of the test command: it takes about 20 minutes.
#
# run_jmh.sh <mvn> <JDK home for Maven> <local Maven repo> <binding Maven repo> <version> <output dir>
#            <java>... [-- <JMH options>]
# Example JMH options: -- ChatBenchmark -f 1 -wi 2 -i 3
set -euo pipefail
mvn=$1 java_home=$2 m2=$3 binding_repo=$4 version=$5 out=$6
shift 6
javas=()
while (($#)) && [[ $1 != -- ]]; do javas+=("$1"); shift; done
[[ ${1:-} == -- ]] && shift
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$m2/io/vorn"
mvn_args=(-B -ntp -q -f "$here/pom.xml" -Dmaven.repo.local="$m2"
          -Dvorn.repo.url="file://$binding_repo" -Dvorn.version="$version"
          -Djmh.build.dir="$out/maven" package)
JAVA_HOME=$java_home "$mvn" "${mvn_args[@]}"

mkdir -p "$out/tmp"  # JMH keeps its lock file there
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
results=()
for java in "${javas[@]}"; do
  # The feature release: the first number of java.version ("17.0.15", "25").
  feature=$("$java" -XshowSettings:properties -version 2>&1 | sed -n 's/^ *java\.version = \([0-9]*\).*/\1/p')
  result=$out/jmh-java$feature.json
  echo "=== Java $feature ($java)"
  LANG=C LC_ALL=C "$java" --enable-native-access=ALL-UNNAMED -Djava.io.tmpdir="$out/tmp" \
    -jar "$out/maven/benchmarks.jar" -rf json -rff "$result" -jvm "$java" "$@"
  results+=("Java $feature=$result")
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/jmh_summary.py" "${results[@]}"
