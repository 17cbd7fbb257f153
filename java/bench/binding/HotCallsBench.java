package io.vorn.natives.bench;

import io.vorn.natives.*;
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
    static long sink;
    record Key(String world, int x, int y, int z) {}
    interface Pass { long run(); }

    static double time(Pass p) {
        long t0 = System.nanoTime(); long n = 0;
        while (System.nanoTime() - t0 < 60_000_000L) n += p.run();
        return (System.nanoTime() - t0) / (double) n;
    }

    public static void main(String[] a) {
        String[] lines = ChatCorpus.generate(100_000, 20261213L);
        ConcurrentHashMap<Key, String> map = new ConcurrentHashMap<>();
        for (int i = 0; i < 65_536; i++) {
            Vellicor.putBlock("world", i & 255, 64, i >> 8, "vorn:cable", "{}");
            map.put(new Key("world", i & 255, 64, i >> 8), "vorn:cable");
        }
        Pass chat = () -> { for (String l : lines) sink += Quorvane.blockedWord(l).isPresent() ? 1 : 0; return lines.length; };
        Pass chatJava = () -> { for (String l : lines) sink += BindingBench.javaBlockedWord(l) != null ? 1 : 0; return lines.length; };
        Pass get = () -> { for (int i = 0; i < 65_536; i++) sink += Vellicor.blockId("world", i & 255, 64, i >> 8).map(String::length).orElse(0); return 65_536; };
        Pass getJava = () -> { for (int i = 0; i < 65_536; i++) { String s = map.get(new Key("world", i & 255, 64, i >> 8)); sink += s == null ? 0 : s.length(); } return 65_536; };
        Pass[] all = {chat, chatJava, get, getJava};
        long warm = System.nanoTime() + 4_000_000_000L;
        while (System.nanoTime() < warm) for (Pass p : all) p.run();
        double[][] t = new double[4][9];
        for (int r = 0; r < 9; r++) for (int k = 0; k < 4; k++) t[k][r] = time(all[k]);
        String[] names = {"chat check", "  plain Java", "get block id", "  ConcurrentHashMap get"};
        double[] med = new double[4];
        for (int k = 0; k < 4; k++) { Arrays.sort(t[k]); med[k] = t[k][4]; }
        System.out.printf("%s %s: chat %.0f ns vs %.0f ns (%.2fx); get id %.0f ns vs %.0f ns (%.2fx)%n",
            NativeLibraries.backend(), Runtime.version().feature(), med[0], med[1], med[0] / med[1], med[2], med[3], med[2] / med[3]);
    }
}
