package io.vorn.natives.bench;

import io.vorn.natives.Quorvane;
import java.util.Locale;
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

/** The chat check over the multilingual corpus, per line, beside lower-casing and four contains. */
@State(Scope.Thread)
@BenchmarkMode(Mode.AverageTime)
@OutputTimeUnit(TimeUnit.NANOSECONDS)
@Warmup(iterations = 3, time = 1)
@Measurement(iterations = 5, time = 1)
@Fork(value = 1, jvmArgsAppend = "--enable-native-access=ALL-UNNAMED")
public class ChatBenchmark {
    static final int LINES = 100_000;
    private static final String[] BLOCKED = {"hacks", "dupe", "xray", "killaura"};

    String[] lines;

    @Setup
    public void setUp() {
        lines = ChatCorpus.generate(LINES, 20261213L);
    }

    /** What a plugin writes without the library. */
    static String javaBlockedWord(String message) {
        String lower = message.toLowerCase(Locale.ROOT);
        for (String word : BLOCKED) {
            if (lower.contains(word)) {
                return word;
            }
        }
        return null;
    }

    @Benchmark
    @OperationsPerInvocation(LINES)
    public void binding(Blackhole bh) {
        for (String line : lines) {
            bh.consume(Quorvane.blockedWord(line).isPresent());
        }
    }

    @Benchmark
    @OperationsPerInvocation(LINES)
    public void plainJava(Blackhole bh) {
        for (String line : lines) {
            bh.consume(javaBlockedWord(line) != null);
        }
    }
}
