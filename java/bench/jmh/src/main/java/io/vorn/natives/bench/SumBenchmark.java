package io.vorn.natives.bench;

import io.vorn.natives.Vellicor;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import org.openjdk.jmh.annotations.Benchmark;
import org.openjdk.jmh.annotations.BenchmarkMode;
import org.openjdk.jmh.annotations.Fork;
import org.openjdk.jmh.annotations.Measurement;
import org.openjdk.jmh.annotations.Mode;
import org.openjdk.jmh.annotations.OutputTimeUnit;
import org.openjdk.jmh.annotations.Param;
import org.openjdk.jmh.annotations.Scope;
import org.openjdk.jmh.annotations.Setup;
import org.openjdk.jmh.annotations.State;
import org.openjdk.jmh.annotations.Warmup;

/** The saturating sum of an int array, beside a Java loop that saturates the same way. */
@State(Scope.Thread)
@BenchmarkMode(Mode.AverageTime)
@OutputTimeUnit(TimeUnit.NANOSECONDS)
@Warmup(iterations = 3, time = 1)
@Measurement(iterations = 5, time = 1)
@Fork(value = 1, jvmArgsAppend = "--enable-native-access=ALL-UNNAMED")
public class SumBenchmark {
    @Param({"16", "100000"})
    int size;

    int[] values;

    @Setup
    public void setUp() {
        values = new Random(42).ints(size, -1000, 1001).toArray();
    }

    static int javaSum(int[] values) {
        int sum = 0;
        for (int v : values) {
            int next = sum + v;
            if (((sum ^ next) & (v ^ next)) < 0) {
                next = v > 0 ? Integer.MAX_VALUE : Integer.MIN_VALUE;
            }
            sum = next;
        }
        return sum;
    }

    @Benchmark
    public int binding() {
        return Vellicor.sumSaturating(values);
    }

    @Benchmark
    public int plainJava() {
        return javaSum(values);
    }
}
