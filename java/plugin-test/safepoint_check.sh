#!/usr/bin/env bash
# Runs SafepointCheck (worker threads putting blocks while System.gc() runs
# every 10 ms) with the JVM's safepoint log, and reads from that log how long
# each safepoint took to reach: the time every thread needed to stop. Fails
# when the longest is above the limit.
#
# safepoint_check.sh <java> <class path> <log file> <threads> <total puts> <limit ns>
set -euo pipefail
java=$1 classpath=$2 log=$3 threads=$4 total=$5 limit_ns=$6
started=$SECONDS
rm -f "$log"
mkdir -p "$(dirname "$log")"
"$java" --enable-native-access=ALL-UNNAMED -Xlog:safepoint=info:file="$log" \
  -cp "$classpath" SafepointCheck "$threads" "$total"
# "Safepoint "G1CollectFull", Time since last: ... ns, Reaching safepoint: 41318 ns, ..."
awk -v limit="$limit_ns" '
  match($0, /Reaching safepoint: [0-9]+ ns/) {
    ns = substr($0, RSTART + 20, RLENGTH - 23) + 0
    n++
    if (ns > limit) over++
    if (ns > worst) { worst = ns; what = $0; sub(/.*Safepoint "/, "", what); sub(/".*/, "", what) }
    if (ns > 100000) over100us++
  }
  END {
    if (n == 0) { print "FAILED: no safepoint in the log"; exit 1 }
    printf "safepoints: %d; longest time to reach one: %d ns (%.3f ms, %s); above 0.1 ms: %d; above the limit of %d ns: %d\n",
           n, worst, worst / 1e6, what, over100us + 0, limit, over + 0
    if (worst > limit) { print "FAILED: a safepoint took longer than the limit to reach"; exit 1 }
  }' "$log"
echo "safepoint check: $((SECONDS - started)) s"
