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
import org.openjdk.jmh.annotations.Setup;
import org.openjdk.jmh.annotations.State;
import org.openjdk.jmh.annotations.Warmup;
import org.openjdk.jmh.infra.Blackhole;

/**
 * Reading a stored block's id (65,536 stored, every look-up hits), beside a
 * ConcurrentHashMap get. Also the block's data through the same look-up: the
 * glue builds that string on every call, where an id comes back as the
 * string it made the first time, so the two differ by what that saves.
 */
@State(Scope.Benchmark)
@BenchmarkMode(Mode.AverageTime)
@OutputTimeUnit(TimeUnit.NANOSECONDS)
@Warmup(iterations = 3, time = 1)
@Measurement(iterations = 5, time = 1)
@Fork(value = 1, jvmArgsAppend = "--enable-native-access=ALL-UNNAMED")
public class BlockIdBenchmark {
    static final int BLOCKS = 65_536;

    final ConcurrentHashMap<BenchData.Key, String> javaBlocks = new ConcurrentHashMap<>();

    @Setup
    public void setUp() {
        for (int i = 0; i < BLOCKS; i++) {
            Vellicor.putBlock(BenchData.WORLD, i & 255, 64, i >> 8, "vorn:cable", "{}");
            javaBlocks.put(new BenchData.Key(BenchData.WORLD, i & 255, 64, i >> 8), "vorn:cable");
        }
    }

    @Benchmark
    @OperationsPerInvocation(BLOCKS)
    public void binding(Blackhole bh) {
        for (int i = 0; i < BLOCKS; i++) {
            bh.consume(Vellicor.blockId(BenchData.WORLD, i & 255, 64, i >> 8));
        }
    }

    @Benchmark
    @OperationsPerInvocation(BLOCKS)
    public void bindingBlockData(Blackhole bh) {
        for (int i = 0; i < BLOCKS; i++) {
            bh.consume(Vellicor.blockData(BenchData.WORLD, i & 255, 64, i >> 8));
        }
    }

    @Benchmark
    @OperationsPerInvocation(BLOCKS)
    public void plainJava(Blackhole bh) {
        for (int i = 0; i < BLOCKS; i++) {
            bh.consume(javaBlocks.get(new BenchData.Key(BenchData.WORLD, i & 255, 64, i >> 8)));
        }
    }
}
