import io.vorn.natives.Vellicor;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The load that shows a call the JVM cannot stop at a safepoint: worker
 * threads putting blocks through the binding (shard locks, table growth)
 * while another thread asks for a full collection every 10 ms. Every
 * collection needs all threads at a safepoint; a thread inside a native call
 * the JVM treats as Java code keeps all the others waiting. The JVM's own
 * safepoint log (-Xlog:safepoint) holds the times; safepoint_check.sh reads
 * it.
 *
 * <p>With {@code java:<seconds>} as the third argument the threads put into
 * a ConcurrentHashMap instead (65,536 keys per thread, replaced) for that
 * long: threads that never leave Java code, the control that shows what the
 * machine alone adds (a thread waiting for a CPU when the safepoint is
 * requested).
 *
 * java -Xlog:safepoint:file=<log> -cp <binding jar>:. SafepointCheck <threads> <total puts> binding|java:<seconds>
 */
public final class SafepointCheck {
    private SafepointCheck() {}

    public static void main(String[] args) throws Exception {
        int threads = Integer.parseInt(args[0]);
        long total = Long.parseLong(args[1]);
        long perThread = total / threads;
        boolean binding = args[2].equals("binding");
        long javaDeadline = binding ? 0 : System.nanoTime() + (long) (Double.parseDouble(args[2].substring(5)) * 1e9);
        ConcurrentHashMap<Long, String> javaBlocks = new ConcurrentHashMap<>();
        AtomicBoolean running = new AtomicBoolean(true);
        long[] refused = new long[threads];
        long[] puts = new long[threads];

        Thread collector = new Thread(() -> {
            int collections = 0;
            while (running.get()) {
                System.gc();
                collections++;
                try {
                    Thread.sleep(10);
                } catch (InterruptedException e) {
                    break;
                }
            }
            System.out.println("collections requested: " + collections);
        }, "collector");

        List<Thread> workers = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            int thread = t;
            workers.add(new Thread(() -> {
                // Distinct positions, so that the store's tables keep growing.
                for (long i = 0; binding ? i < perThread : System.nanoTime() < javaDeadline; i++) {
                    int x = (int) (i & 1023);
                    int z = (int) (i >>> 10);
                    if (!binding) {
                        javaBlocks.put(((long) thread << 32) | (i & 65535), "vorn:cable");
                        puts[thread]++;
                    } else {
                        puts[thread]++;
                        if (!Vellicor.putBlock("safepoint", x, thread, z, "vorn:cable", "{}")) {
                            refused[thread]++;
                        }
                    }
                }
            }, "putter-" + t));
        }
        // Load the libraries before timing, so the first call's set-up is not counted.
        if (binding) {
            Vellicor.totalBlockCount();
        }
        long started = System.nanoTime();
        collector.start();
        for (Thread w : workers) {
            w.start();
        }
        for (Thread w : workers) {
            w.join();
        }
        running.set(false);
        collector.join();
        double seconds = (System.nanoTime() - started) / 1e9;
        long refusedTotal = 0;
        long putsTotal = 0;
        for (int t = 0; t < threads; t++) {
            refusedTotal += refused[t];
            putsTotal += puts[t];
        }
        System.out.printf("seconds=%.1f%n", seconds);
        System.out.printf("%s: %d threads put %d blocks in %.1f s (%.0f ns per put per thread), %d refused, %d stored%n",
            binding ? "binding" : "ConcurrentHashMap", threads, putsTotal, seconds,
            seconds * 1e9 * threads / putsTotal, refusedTotal,
            binding ? Vellicor.totalBlockCount() : javaBlocks.size());
        if (refusedTotal != 0) {
            System.out.println("FAILED: puts were refused");
            System.exit(1);
        }
    }
}
