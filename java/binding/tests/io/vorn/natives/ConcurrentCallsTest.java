package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/**
 * Many threads calling through the binding while others churn the heap, so
 * that collections run during the calls: strings passed as heap arrays must
 * reach the library intact, and each thread must get its own answers.
 */
class ConcurrentCallsTest {
    @Test
    void callsFromManyThreadsUnderGarbageCollection() throws Exception {
        int threads = 6;
        int rounds = 4_000;
        ExecutorService pool = Executors.newFixedThreadPool(threads + 1);
        try {
            List<Future<String>> results = new ArrayList<>();
            for (int t = 0; t < threads; t++) {
                int id = t;
                results.add(pool.submit(() -> {
                    String world = "hilo_" + id + "_Ñ";
                    for (int i = 0; i < rounds; i++) {
                        String data = "dato " + i + " de " + id + " ñ😀".repeat(i % 5);
                        Vellicor.putBlock(world, i, id, -i, "vorn:h" + id, data);
                        if (!Vellicor.blockData(world, i, id, -i).equals(Optional.of(data))) {
                            return "thread " + id + " read back the wrong data at " + i;
                        }
                        String line = (i % 7 == 0 ? "ÉSTE " + "XRAY".repeat(1 + i % 3) : "hola Ñandú " + i) + " #" + id;
                        Optional<String> expected = i % 7 == 0 ? Optional.of("xray") : Optional.empty();
                        if (!Quorvane.blockedWord(line).equals(expected)) {
                            return "thread " + id + " got the wrong verdict for '" + line + "'";
                        }
                        if (Vellicor.sumSaturating(i, id, 1) != i + id + 1) {
                            return "thread " + id + " got a wrong sum";
                        }
                    }
                    for (int i = 0; i < rounds; i++) {
                        Vellicor.removeBlock(world, i, id, -i);
                    }
                    return "ok";
                }));
            }
            Future<?> churn = pool.submit(() -> {
                long sum = 0;
                while (!results.stream().allMatch(Future::isDone)) {
                    byte[][] garbage = new byte[256][];
                    for (int i = 0; i < garbage.length; i++) {
                        garbage[i] = new byte[4096];
                    }
                    sum += garbage[sum > 0 ? 1 : 0].length;
                    System.gc();
                }
                return sum;
            });
            for (Future<String> result : results) {
                assertEquals("ok", result.get());
            }
            churn.get();
        } finally {
            pool.shutdownNow();
        }
    }
}
