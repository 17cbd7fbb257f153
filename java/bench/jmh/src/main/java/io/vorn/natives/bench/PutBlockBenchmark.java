package io.vorn.natives.bench;

import io.vorn.natives.Vellicor;
import java.util.concurrent.ConcurrentHashMap;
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

/** Putting a block over 65,536 positions (replacing after the first pass), beside a ConcurrentHashMap put. */
@State(Scope.Benchmark)
@BenchmarkMode(Mode.AverageTime)
@OutputTimeUnit(TimeUnit.NANOSECONDS)
@Warmup(iterations = 3, time = 1)
@Measurement(iterations = 5, time = 1)
@Fork(value = 1, jvmArgsAppend = "--enable-native-access=ALL-UNNAMED")
public class PutBlockBenchmark {
    static final int BLOCKS = 65_536;

    final ConcurrentHashMap<BenchData.Key, BenchData.Block> javaBlocks = new ConcurrentHashMap<>();

    @Benchmark
    @OperationsPerInvocation(BLOCKS)
    public void binding(Blackhole bh) {
        for (int i = 0; i < BLOCKS; i++) {
            bh.consume(Vellicor.putBlock(BenchData.WORLD, i & 255, 64, i >> 8, "vorn:cable", "{}"));
        }
    }

    @Benchmark
    @OperationsPerInvocation(BLOCKS)
    public void plainJava(Blackhole bh) {
        for (int i = 0; i < BLOCKS; i++) {
            bh.consume(javaBlocks.put(new BenchData.Key(BenchData.WORLD, i & 255, 64, i >> 8),
                    new BenchData.Block("vorn:cable", "{}")));
        }
    }
}
