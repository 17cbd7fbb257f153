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
 * Block ids come back through the glue's table of strings it has made: with
 * far more distinct ids than it holds, read from several threads while
 * collections move the strings, each answer must still be the stored id.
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

    @Test
    void blockIdsBeyondTheGluesTableStayExactAcrossThreadsAndCollections() throws Exception {
        String world = "ids_ñ";
        int kinds = 5_000;  // several times the glue's table
        for (int i = 0; i < kinds; i++) {
            Vellicor.putBlock(world, i, 7, 0, blockKind(i), null);
        }
        int threads = 4;
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            List<Future<String>> results = new ArrayList<>();
            for (int t = 0; t < threads; t++) {
                int id = t;
                results.add(pool.submit(() -> {
                    for (int round = 0; round < 3; round++) {
                        for (int n = 0; n < kinds; n++) {
                            int i = (n + id * 1_237) % kinds;
                            Optional<String> got = Vellicor.blockId(world, i, 7, 0);
                            if (!got.equals(Optional.of(blockKind(i)))) {
                                return "thread " + id + " read " + got + " for " + blockKind(i);
                            }
                        }
                        System.gc();
                    }
                    return "ok";
                }));
            }
            for (Future<String> result : results) {
                assertEquals("ok", result.get());
            }
        } finally {
            pool.shutdownNow();
            for (int i = 0; i < kinds; i++) {
                Vellicor.removeBlock(world, i, 7, 0);
            }
        }
    }

    /** Distinct ids of every shape: ASCII, two- and three-byte chars, pairs, and longer than any kept. */
    private static String blockKind(int i) {
        switch (i % 5) {
            case 0: return "vorn:kind_" + i;
            case 1: return "vorn:máquina_" + i;
            case 2: return "vorn:€_" + i;
            case 3: return "vorn:😀_" + i;
            default: return "vorn:long_" + "x".repeat(100) + i;
        }
    }
}
