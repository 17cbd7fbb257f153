package io.vorn.natives.bench;

import io.vorn.natives.NativeLibraries;
import io.vorn.natives.Quorvane;
import io.vorn.natives.Vellicor;
import java.util.Arrays;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The two calls a plugin makes most, the chat check and get block id, each
 * beside its plain-Java peer, timed in interleaved passes (native, peer,
 * native, peer...) so that a loaded machine weighs on both alike: after 4 s
 * of warm-up, 9 passes of 60 ms each; prints the medians and their ratio.
 * Usage: java ... io.vorn.natives.bench.HotCallsBench
 */
public final class HotCallsBench {
    private HotCallsBench() {}

    private static long sink;

    record Key(String world, int x, int y, int z) {}

    /** One pass over the inputs; returns the number of calls made. */
    interface Pass {
        long run();
    }

    /** Nanoseconds per call over passes that add up to at least 60 ms. */
    private static double time(Pass pass) {
        long start = System.nanoTime();
        long calls = 0;
        while (System.nanoTime() - start < 60_000_000L) {
            calls += pass.run();
        }
        return (System.nanoTime() - start) / (double) calls;
    }

    public static void main(String[] args) {
        String[] lines = ChatCorpus.generate(100_000, 20261213L);
        ConcurrentHashMap<Key, String> map = new ConcurrentHashMap<>();
        for (int i = 0; i < 65_536; i++) {
            Vellicor.putBlock("world", i & 255, 64, i >> 8, "vorn:cable", "{}");
            map.put(new Key("world", i & 255, 64, i >> 8), "vorn:cable");
        }
        Pass chat = () -> {
            for (String line : lines) {
                sink += Quorvane.blockedWord(line).isPresent() ? 1 : 0;
            }
            return lines.length;
        };
        Pass chatJava = () -> {
            for (String line : lines) {
                sink += BindingBench.javaBlockedWord(line) != null ? 1 : 0;
            }
            return lines.length;
        };
        Pass get = () -> {
            for (int i = 0; i < 65_536; i++) {
                sink += Vellicor.blockId("world", i & 255, 64, i >> 8).map(String::length).orElse(0);
            }
            return 65_536;
        };
        Pass getJava = () -> {
            for (int i = 0; i < 65_536; i++) {
                String id = map.get(new Key("world", i & 255, 64, i >> 8));
                sink += id == null ? 0 : id.length();
            }
            return 65_536;
        };
        Pass[] passes = {chat, chatJava, get, getJava};
        long warmEnd = System.nanoTime() + 4_000_000_000L;
        while (System.nanoTime() < warmEnd) {
            for (Pass p : passes) {
                p.run();
            }
        }
        int rounds = 9;
        double[][] ns = new double[passes.length][rounds];
        for (int r = 0; r < rounds; r++) {
            for (int k = 0; k < passes.length; k++) {
                ns[k][r] = time(passes[k]);
            }
        }
        double[] median = new double[passes.length];
        for (int k = 0; k < passes.length; k++) {
            Arrays.sort(ns[k]);
            median[k] = ns[k][rounds / 2];
        }
        System.out.printf("%s, Java %d: chat check %.0f ns vs %.0f ns (%.2fx); get block id %.0f ns vs %.0f ns "
                + "(%.2fx) (sink %d)%n", NativeLibraries.backend(), Runtime.version().feature(), median[0],
                median[1], median[0] / median[1], median[2], median[3], median[2] / median[3], sink & 1);
    }
}
