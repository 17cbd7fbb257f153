import io.vorn.natives.Vellicor;
import java.util.ArrayList;
import java.util.List;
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
 * java -Xlog:safepoint:file=<log> -cp <binding jar>:. SafepointCheck <threads> <total puts>
 */
public final class SafepointCheck {
    private SafepointCheck() {}

    public static void main(String[] args) throws Exception {
        int threads = Integer.parseInt(args[0]);
        long total = Long.parseLong(args[1]);
        long perThread = total / threads;
        AtomicBoolean running = new AtomicBoolean(true);
        long[] refused = new long[threads];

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
                for (long i = 0; i < perThread; i++) {
                    int x = (int) (i & 1023);
                    int z = (int) (i >>> 10);
                    if (!Vellicor.putBlock("safepoint", x, thread, z, "vorn:cable", "{}")) {
                        refused[thread]++;
                    }
                }
            }, "putter-" + t));
        }
        // Load the libraries before timing, so the first call's set-up is not counted.
        Vellicor.totalBlockCount();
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
        for (long r : refused) {
            refusedTotal += r;
        }
        System.out.printf("%d threads put %d blocks in %.1f s (%.0f ns per put per thread), %d refused, %d stored%n",
            threads, perThread * threads, seconds, seconds * 1e9 * threads / (perThread * threads), refusedTotal,
            Vellicor.totalBlockCount());
        if (refusedTotal != 0) {
            System.out.println("FAILED: puts were refused");
            System.exit(1);
        }
    }
}
