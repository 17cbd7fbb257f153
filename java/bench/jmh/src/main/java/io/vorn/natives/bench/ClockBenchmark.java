package io.vorn.natives.bench;

import io.vorn.natives.ClockAction;
import io.vorn.natives.Quorvane;
import java.util.HashMap;
import java.util.concurrent.TimeUnit;
import org.openjdk.jmh.annotations.Benchmark;
import org.openjdk.jmh.annotations.BenchmarkMode;
import org.openjdk.jmh.annotations.Fork;
import org.openjdk.jmh.annotations.Measurement;
import org.openjdk.jmh.annotations.Mode;
import org.openjdk.jmh.annotations.OperationsPerInvocation;
import org.openjdk.jmh.annotations.OutputTimeUnit;
import org.openjdk.jmh.annotations.Scope;
import org.openjdk.jmh.annotations.State;
import org.openjdk.jmh.annotations.Warmup;
import org.openjdk.jmh.infra.Blackhole;

/** The redstone clock check over 4,096 positions, beside a HashMap counter with the same thresholds. */
@State(Scope.Thread)
@BenchmarkMode(Mode.AverageTime)
@OutputTimeUnit(TimeUnit.NANOSECONDS)
@Warmup(iterations = 3, time = 1)
@Measurement(iterations = 5, time = 1)
@Fork(value = 1, jvmArgsAppend = "--enable-native-access=ALL-UNNAMED")
public class ClockBenchmark {
    static final int CALLS = 100_000;

    record Pos(int x, int y, int z) {}

    final HashMap<Pos, Integer> counts = new HashMap<>();

    /** 40 counted activations are allowed, two more warn, then halt. */
    ClockAction javaClock(int x, int y, int z) {
        int n = counts.merge(new Pos(x, y, z), 1, Integer::sum);
        return n < 40 ? ClockAction.ALLOW : n < 42 ? ClockAction.WARN : ClockAction.HALT;
    }

    @Benchmark
    @OperationsPerInvocation(CALLS)
    public void binding(Blackhole bh) {
        for (int i = 0; i < CALLS; i++) {
            bh.consume(Quorvane.evaluateClock(i & 63, 64, (i >> 6) & 63, true, false));
        }
    }

    @Benchmark
    @OperationsPerInvocation(CALLS)
    public void plainJava(Blackhole bh) {
        for (int i = 0; i < CALLS; i++) {
            bh.consume(javaClock(i & 63, 64, (i >> 6) & 63));
        }
    }
}
