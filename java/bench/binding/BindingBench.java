package io.vorn.natives.bench;

import io.vorn.natives.ClockAction;
import io.vorn.natives.NativeLibraries;
import io.vorn.natives.Quorvane;
import io.vorn.natives.Vellicor;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Optional;
import java.util.Random;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Cost per call, from Java, of the calls a plugin makes often, through the
 * binding (JNI) in this JVM, each beside
 * what a plugin would write in plain Java instead.
 *
 * <p>Each measurement warms both paths up for the JIT, then times a number of
 * passes over its inputs (each pass at least about 50 ms) and prints the
 * median, minimum and maximum time per call over the passes, and the bytes
 * allocated per call on the Java heap.
 * Usage: java ... io.vorn.natives.bench.BindingBench [passes]
 */
public final class BindingBench {
    private static long sink;

    interface Pass {
        /** Runs one pass and returns the number of calls it made. */
        long run();
    }

    record Result(double median, double min, double max, double bytesPerCall) {}

    private static final com.sun.management.ThreadMXBean THREADS =
            (com.sun.management.ThreadMXBean) java.lang.management.ManagementFactory.getThreadMXBean();

    private static Result measure(Pass pass, int passes) {
        long warmEnd = System.nanoTime() + 1_500_000_000L;
        while (System.nanoTime() < warmEnd) {
            pass.run();
        }
        // Passes short of 50 ms are grouped, so the clock's resolution does not matter.
        long start = System.nanoTime();
        long calls = pass.run();
        long once = Math.max(1, System.nanoTime() - start);
        int group = (int) Math.max(1, 50_000_000L / once);
        double[] ns = new double[passes];
        long allocated = THREADS.getCurrentThreadAllocatedBytes();
        long totalCalls = 0;
        for (int p = 0; p < passes; p++) {
            long t0 = System.nanoTime();
            long n = 0;
            for (int g = 0; g < group; g++) {
                n += pass.run();
            }
            ns[p] = (System.nanoTime() - t0) / (double) n;
            totalCalls += n;
        }
        double bytes = (THREADS.getCurrentThreadAllocatedBytes() - allocated) / (double) totalCalls;
        sink += calls;
        Arrays.sort(ns);
        return new Result(ns[passes / 2], ns[0], ns[passes - 1], bytes);
    }

    private static final List<String> ROWS = new ArrayList<>();

    private static void report(String call, Result nativeCall, Result java) {
        String row = String.format(Locale.ROOT, "%-28s %9.1f ns [%7.1f-%7.1f] %6.0f B", call, nativeCall.median(),
                nativeCall.min(), nativeCall.max(), nativeCall.bytesPerCall());
        if (java != null) {
            row += String.format(Locale.ROOT, "   plain Java %9.1f ns [%7.1f-%7.1f] %6.0f B   ratio %5.2f",
                    java.median(), java.min(), java.max(), java.bytesPerCall(), nativeCall.median() / java.median());
        }
        ROWS.add(row);
        System.out.println(row);
    }

    // ---- what a plugin would write in Java -------------------------------------------

    private static final String[] BLOCKED = {"hacks", "dupe", "xray", "killaura"};

    static String javaBlockedWord(String message) {
        String lower = message.toLowerCase(Locale.ROOT);
        for (String word : BLOCKED) {
            if (lower.contains(word)) {
                return word;
            }
        }
        return null;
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

    static String javaStatus(long used, long max, int slots, double t1, double t5, double t15) {
        String rating = t1 >= 19.5 ? "🟢 Excelente" : t1 >= 17.0 ? "🟡 Aceptable" : "🔴 Carga Alta";
        return String.format(Locale.ROOT, "📊 **Estado del Servidor Brimvale (Motor Vorn)**\n"
                + "• **Rendimiento:** %s\n• **TPS (1m / 5m / 15m):** `%.2f` | `%.2f` | `%.2f`\n"
                + "• **Memoria RAM:** `%d MB / %d MB`\n• **Jugadores Conectados:** `%d / %d` \n"
                + "👥 **Lista:** *No hay jugadores conectados en este momento.*",
                rating, t1, t5, t15, used, max, 0, slots);
    }

    /** A Java clock guard with the same thresholds: 40 counted events, then two warnings. */
    record Pos(int x, int y, int z) {}

    static final ConcurrentHashMap<Pos, AtomicInteger> JAVA_COUNTS = new ConcurrentHashMap<>();

    static ClockAction javaClock(int x, int y, int z) {
        int n = JAVA_COUNTS.computeIfAbsent(new Pos(x, y, z), k -> new AtomicInteger()).incrementAndGet();
        return n < 40 ? ClockAction.ALLOW : n < 42 ? ClockAction.WARN : ClockAction.HALT;
    }

    record Key(String world, int x, int y, int z) {}

    public static void main(String[] args) throws Exception {
        int passes = args.length > 0 ? Integer.parseInt(args[0]) : 7;
        System.out.println("backend " + NativeLibraries.backend() + ", Java " + Runtime.version()
                + ", " + passes + " passes, medians");

        String[] lines = ChatCorpus.generate(100_000, 20261213L);
        long blocked = Arrays.stream(lines).filter(l -> Quorvane.blockedWord(l).isPresent()).count();
        long javaBlocked = Arrays.stream(lines).filter(l -> javaBlockedWord(l) != null).count();
        long disagree = Arrays.stream(lines)
                .filter(l -> !Quorvane.blockedWord(l).equals(Optional.ofNullable(javaBlockedWord(l)))).count();
        double chars = Arrays.stream(lines).mapToInt(String::length).average().orElse(0);
        System.out.printf(Locale.ROOT,
                "chat corpus: %d lines, %.1f chars on average, %.1f%% blocked (Java check: %.1f%%, %d answers differ)%n",
                lines.length, chars, 100.0 * blocked / lines.length, 100.0 * javaBlocked / lines.length, disagree);

        report("chat check (blockedWord)", measure(() -> {
            long n = 0;
            for (String line : lines) {
                n += Quorvane.blockedWord(line).isPresent() ? 1 : 0;
            }
            sink += n;
            return lines.length;
        }, passes), measure(() -> {
            long n = 0;
            for (String line : lines) {
                n += javaBlockedWord(line) != null ? 1 : 0;
            }
            sink += n;
            return lines.length;
        }, passes));

        Random rng = new Random(42);
        for (int size : new int[] {16, 256, 100_000}) {
            int[] values = rng.ints(size, -1000, 1001).toArray();
            int reps = Math.max(1, 100_000 / size);
            report("saturating sum, " + size + " ints", measure(() -> {
                long s = 0;
                for (int i = 0; i < reps; i++) {
                    s += Vellicor.sumSaturating(values);
                }
                sink += s;
                return reps;
            }, passes), measure(() -> {
                long s = 0;
                for (int i = 0; i < reps; i++) {
                    s += javaSum(values);
                }
                sink += s;
                return reps;
            }, passes));
        }

        report("status message", measure(() -> {
            for (int i = 0; i < 2000; i++) {
                sink += Quorvane.statusMessage(4096 + i, 8192, 50, 19.87, 19.5, 18.2).length();
            }
            return 2000;
        }, passes), measure(() -> {
            for (int i = 0; i < 2000; i++) {
                sink += javaStatus(4096 + i, 8192, 50, 19.87, 19.5, 18.2).length();
            }
            return 2000;
        }, passes));

        // Counted events spread over 4096 positions: the guard's map stays small.
        report("clock evaluation", measure(() -> {
            for (int i = 0; i < 100_000; i++) {
                sink += Quorvane.evaluateClock(i & 63, 64, (i >> 6) & 63, true, false).ordinal();
            }
            return 100_000;
        }, passes), measure(() -> {
            for (int i = 0; i < 100_000; i++) {
                sink += javaClock(i & 63, 64, (i >> 6) & 63).ordinal();
            }
            return 100_000;
        }, passes));

        // 65,536 stored blocks; look-ups hit.
        ConcurrentHashMap<Key, String> javaBlocks = new ConcurrentHashMap<>();
        for (int i = 0; i < 65_536; i++) {
            Vellicor.putBlock("world", i & 255, 64, i >> 8, "vorn:cable", "{}");
            javaBlocks.put(new Key("world", i & 255, 64, i >> 8), "vorn:cable");
        }
        report("get block id", measure(() -> {
            for (int i = 0; i < 65_536; i++) {
                sink += Vellicor.blockId("world", i & 255, 64, i >> 8).map(String::length).orElse(0);
            }
            return 65_536;
        }, passes), measure(() -> {
            for (int i = 0; i < 65_536; i++) {
                String id = javaBlocks.get(new Key("world", i & 255, 64, i >> 8));
                sink += id == null ? 0 : id.length();
            }
            return 65_536;
        }, passes));

        report("total block count", measure(() -> {
            for (int i = 0; i < 10_000; i++) {
                sink += Vellicor.totalBlockCount();
            }
            return 10_000;
        }, passes), null);

        System.out.println("(sink " + (sink & 1) + ")");
    }
}
