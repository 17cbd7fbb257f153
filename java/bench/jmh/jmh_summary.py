#!/usr/bin/env python3
"""Prints each JMH benchmark of the binding beside its plain-Java peer.

Every benchmark class has a `binding` and a `plainJava` method (same
parameters); the ratio is the binding's median over the peer's median, the
median taken over the measured iterations. Targets are checked where set.

jmh_summary.py "<label>=<jmh result json>"...
"""
import json
import statistics
import sys

# Highest binding/peer time ratio accepted, per benchmark class.
TARGETS = {
    "ChatBenchmark": 0.33,
    "BlockIdBenchmark": 2.0,
    "LoadBenchmark": 0.25,
    "SaveBenchmark": 1.0,
}


def rows(path):
    with open(path, encoding="utf-8") as f:
        results = json.load(f)
    table = {}
    for r in results:
        cls, method = r["benchmark"].rsplit(".", 2)[-2:]
        params = ",".join(f"{k}={v}" for k, v in sorted((r.get("params") or {}).items()))
        raw = [x for fork in r["primaryMetric"]["rawData"] for x in fork]
        table.setdefault((cls, params), {})[method] = (statistics.median(raw), r["primaryMetric"]["scoreUnit"])
    return table


def main():
    missed = 0
    for arg in sys.argv[1:]:
        label, path = arg.split("=", 1)
        print(f"\n{label}: median of the measured iterations; ratio = binding / plain Java")
        for (cls, params), methods in sorted(rows(path).items()):
            name = cls.removesuffix("Benchmark") + (f" ({params})" if params else "")
            if "binding" not in methods or "plainJava" not in methods:
                print(f"  {name}: incomplete {sorted(methods)}")
                continue
            (b, unit), (j, _) = methods["binding"], methods["plainJava"]
            ratio = b / j
            target = TARGETS.get(cls)
            verdict = ""
            if target is not None:
                ok = ratio <= target
                missed += not ok
                verdict = f"  target <= {target}: {'met' if ok else 'MISSED'}"
            print(f"  {name:<22} binding {b:12.1f} {unit:<6} plain Java {j:12.1f} {unit:<6} ratio {ratio:6.2f}{verdict}")
    print(f"\n{missed} target(s) missed" if missed else "\nall targets met")


if __name__ == "__main__":
    main()
