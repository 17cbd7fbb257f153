import java.lang.ref.WeakReference;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;

/**
 * A plugin reloaded again and again: each cycle loads the binding from its
 * jar in a fresh class loader, uses it and drops the loader, as a server
 * does on a plugin reload. Checks that
 *  - every dropped loader is collected (nothing pins it: no native library
 *    handle, no thread, no cache keyed by its classes);
 *  - the state lives in the libraries, not in the loader: the block put in
 *    the first cycle is still there in the last;
 *  - resident memory stays flat: a loader that leaks a mapping or its
 *    classes costs memory on every cycle;
 *  - two copies of the binding under different package names (the published
 *    jar and a plugin's relocated one) in one JVM share one state.
 *
 * java ReloadCheck <cycles> <plain jar> [<relocated jar> <relocated package>]
 * Prints "reload check passed" when every check holds, exits 1 otherwise.
 */
public final class ReloadCheck {
    private ReloadCheck() {}

    /** Growth of resident memory allowed between the warm-up and the last cycle. */
    private static final long RSS_GROWTH_LIMIT_KB = 12 * 1024;
    private static final int WARM_UP_CYCLES = 10;
    private static final String BINDING = "io.vorn.natives";
    private static final String WORLD = "reload";

    private static int failures;

    public static void main(String[] args) throws Exception {
        int cycles = Integer.parseInt(args[0]);
        Path plainJar = Path.of(args[1]);
        List<WeakReference<ClassLoader>> dropped = new ArrayList<>();
        long warmRss = 0;
        for (int cycle = 1; cycle <= cycles; cycle++) {
            dropped.add(oneCycle(plainJar, cycle));
            if (cycle == WARM_UP_CYCLES || cycle == cycles) {
                awaitCollected(dropped, 10_000);
                long rss = residentKb();
                System.out.printf("cycle %d: VmRSS %d kB, loaders collected %d of %d%n",
                    cycle, rss, collected(dropped), dropped.size());
                if (cycle == WARM_UP_CYCLES) {
                    warmRss = rss;
                } else if (warmRss > 0) {
                    long growth = rss - warmRss;
                    System.out.printf("VmRSS growth over cycles %d..%d: %d kB (%.1f kB per cycle; limit %d kB)%n",
                        WARM_UP_CYCLES, cycles, growth, growth / (double) (cycles - WARM_UP_CYCLES),
                        RSS_GROWTH_LIMIT_KB);
                    check(growth <= RSS_GROWTH_LIMIT_KB, "resident memory grew by " + growth + " kB");
                }
            }
        }
        int alive = dropped.size() - collected(dropped);
        check(alive == 0, alive + " of " + dropped.size() + " dropped class loaders were never collected");

        if (args.length >= 4) {
            sharedStateAcrossCopies(plainJar, Path.of(args[2]), args[3]);
        }
        if (failures == 0) {
            System.out.println("reload check passed");
        } else {
            System.out.println("reload check FAILED (" + failures + ")");
            System.exit(1);
        }
    }

    /** One plugin lifetime: load, use, drop. Returns only a weak reference to the loader. */
    private static WeakReference<ClassLoader> oneCycle(Path jar, int cycle) throws Exception {
        try (URLClassLoader loader = isolatedLoader(jar)) {
            Binding binding = new Binding(loader, BINDING);
            if (cycle == 1) {
                binding.putBlock(WORLD, 0, 0, 0, "vorn:first", "cycle 1");
            }
            binding.putBlock(WORLD, cycle, 0, 0, "vorn:cycle", "cycle " + cycle);
            check(binding.blockData(WORLD, 0, 0, 0).equals(Optional.of("cycle 1")),
                "cycle " + cycle + ": the block of cycle 1 is gone");
            if (cycle > 1) {
                check(binding.blockData(WORLD, cycle - 1, 0, 0).equals(Optional.of("cycle " + (cycle - 1))),
                    "cycle " + cycle + ": the block of the previous cycle is gone");
            }
            check(binding.blockedWord("vendo XRAY barato").equals(Optional.of("xray")),
                "cycle " + cycle + ": the chat check gave another answer");
            return new WeakReference<>(loader);
        }
    }

    /** Two copies of the binding at once, one relocated: what one puts, the other reads. */
    private static void sharedStateAcrossCopies(Path plainJar, Path relocatedJar, String relocatedPackage)
            throws Exception {
        try (URLClassLoader plainLoader = isolatedLoader(plainJar);
             URLClassLoader relocatedLoader = isolatedLoader(relocatedJar)) {
            Binding plain = new Binding(plainLoader, BINDING);
            Binding relocated = new Binding(relocatedLoader, relocatedPackage);
            check(!plain.vellicor.getName().equals(relocated.vellicor.getName()),
                "the relocated jar holds the binding under its original name");
            plain.putBlock(WORLD, 1, 1, 1, "vorn:plain", "from the published jar");
            relocated.putBlock(WORLD, 2, 2, 2, "vorn:relocated", "from the plugin's copy");
            check(relocated.blockData(WORLD, 1, 1, 1).equals(Optional.of("from the published jar")),
                "the relocated copy does not see the published jar's block");
            check(plain.blockData(WORLD, 2, 2, 2).equals(Optional.of("from the plugin's copy")),
                "the published jar does not see the relocated copy's block");
            check(relocated.blockData(WORLD, 0, 0, 0).equals(Optional.of("cycle 1")),
                "the relocated copy does not see the reload cycles' state");
            System.out.println("two copies (" + plain.vellicor.getName() + ", " + relocated.vellicor.getName()
                + ") share one state");
        }
    }

    /** A loader that sees the jar and the JDK only, as a plugin loader does. */
    private static URLClassLoader isolatedLoader(Path jar) throws Exception {
        return new URLClassLoader(new URL[] {jar.toUri().toURL()}, ClassLoader.getPlatformClassLoader());
    }

    /** The few binding calls the check makes, by reflection through one loader. */
    private static final class Binding {
        final Class<?> vellicor;
        final Method putBlock;
        final Method blockData;
        final Method blockedWord;

        Binding(ClassLoader loader, String pkg) throws Exception {
            vellicor = Class.forName(pkg + ".Vellicor", true, loader);
            Class<?> quorvane = Class.forName(pkg + ".Quorvane", true, loader);
            putBlock = vellicor.getMethod("putBlock", String.class, int.class, int.class, int.class,
                String.class, String.class);
            blockData = vellicor.getMethod("blockData", String.class, int.class, int.class, int.class);
            blockedWord = quorvane.getMethod("blockedWord", String.class);
        }

        void putBlock(String world, int x, int y, int z, String id, String data) throws Exception {
            check(Boolean.TRUE.equals(call(putBlock, world, x, y, z, id, data)), "putBlock refused a block");
        }

        Optional<?> blockData(String world, int x, int y, int z) throws Exception {
            return (Optional<?>) call(blockData, world, x, y, z);
        }

        Optional<?> blockedWord(String message) throws Exception {
            return (Optional<?>) call(blockedWord, message);
        }

        private static Object call(Method method, Object... args) throws Exception {
            try {
                return method.invoke(null, args);
            } catch (InvocationTargetException e) {
                if (e.getCause() instanceof Exception cause) {
                    throw cause;
                }
                throw e;
            }
        }
    }

    private static void awaitCollected(List<WeakReference<ClassLoader>> loaders, long timeoutMillis)
            throws InterruptedException {
        long deadline = System.nanoTime() + timeoutMillis * 1_000_000;
        while (collected(loaders) < loaders.size() && System.nanoTime() < deadline) {
            System.gc();
            Thread.sleep(50);
        }
        // Once more, so that memory freed with the last loader is returned too.
        System.gc();
    }

    private static int collected(List<WeakReference<ClassLoader>> loaders) {
        int n = 0;
        for (WeakReference<ClassLoader> ref : loaders) {
            if (ref.get() == null) {
                n++;
            }
        }
        return n;
    }

    private static long residentKb() throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmRSS:")) {
                return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        }
        throw new IllegalStateException("no VmRSS in /proc/self/status");
    }

    private static void check(boolean condition, String failure) {
        if (!condition) {
            failures++;
            System.out.println("FAILED: " + failure);
        }
    }
}
