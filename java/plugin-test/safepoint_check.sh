#!/usr/bin/env bash
# Runs SafepointCheck (worker threads putting blocks while System.gc() runs
# every 10 ms) with the JVM's safepoint log, and reads from that log how long
# each safepoint took to reach: the time every thread needed to stop.
# Then, for as long, the same threads put into a ConcurrentHashMap: the
# control, which shows what the machine itself adds (on a loaded machine a
# thread that waits for a CPU when the safepoint is requested delays it as
# much as a native call the JVM cannot interrupt would).
#  - longest through the binding within the limit: passes;
#  - above it while the control stayed within it: fails (the binding held
#    the JVM out of the safepoint);
#  - both above it: the machine was too loaded to tell; exits 77 (skipped).
#
# safepoint_check.sh <java> <class path> <log prefix> <threads> <total puts> <limit ns>
set -euo pipefail
java=$1 classpath=$2 log=$3 threads=$4 total=$5 limit_ns=$6
started=$SECONDS
mkdir -p "$(dirname "$log")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# Prints the safepoint figures of one log; exits 1 when the longest time to
# reach one is above the limit.
# "Safepoint "G1CollectFull", Time since last: ... ns, Reaching safepoint: 41318 ns, ..."
summarise() {
  local label=$1 file=$2 times n worst median over over100us what
  times=$(sed -n 's/.*Reaching safepoint: \([0-9]*\) ns.*/\1/p' "$file" | sort -n)
  n=$(grep -c . <<<"$times" || true)
  if ((n == 0)); then
    echo "$label: FAILED: no safepoint in the log"; return 1
  fi
  worst=$(tail -n 1 <<<"$times")
  median=$(sed -n "$(((n + 1) / 2))p" <<<"$times")
  over=$(awk -v l="$limit_ns" '$1 > l' <<<"$times" | grep -c . || true)
  over100us=$(awk '$1 > 100000' <<<"$times" | grep -c . || true)
  what=$(grep "Reaching safepoint: $worst ns" "$file" | head -n 1 | sed 's/.*Safepoint "\([^"]*\)".*/\1/')
  printf '%s: safepoints %d; time to reach one: median %d ns, longest %d ns (%s ms, %s); above 0.1 ms: %d; above %d ns: %d\n' \
    "$label" "$n" "$median" "$worst" "$(awk -v w="$worst" 'BEGIN { printf "%.3f", w / 1e6 }')" "$what" \
    "$over100us" "$limit_ns" "$over"
  ((worst <= limit_ns))
}

run=$("$java" --enable-native-access=ALL-UNNAMED -Xlog:safepoint=info:file="$log-binding.log" \
       -cp "$classpath" SafepointCheck "$threads" "$total" binding)
echo "$run"
seconds=$(sed -n 's/^seconds=//p' <<<"$run")
"$java" -Xlog:safepoint=info:file="$log-java.log" -cp "$classpath" SafepointCheck "$threads" "$total" "java:$seconds"
binding_ok=1 control_ok=1
summarise "binding" "$log-binding.log" || binding_ok=0
summarise "control (ConcurrentHashMap)" "$log-java.log" || control_ok=0
echo "safepoint check: $((SECONDS - started)) s"
if ((binding_ok)); then
  echo "safepoint check passed"
elif ((control_ok)); then
  echo "FAILED: through the binding, a safepoint took longer than $limit_ns ns to reach," \
       "while the same threads in plain Java reached every one within it"
  exit 1
else
  echo "SKIPPED: plain Java threads also took longer than $limit_ns ns to reach a safepoint:" \
       "the machine is too loaded to tell what the binding adds"
  exit 77
fi
