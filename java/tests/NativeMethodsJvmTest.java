import com.quorvane.core.nativeengine.NativeEngineBridge;
import com.vellicor.core.services.nativeengine.VornNativeEngine;
import java.util.Random;

/**
 * Calls every native method of the built library from a real JVM.
 * Usage: java NativeMethodsJvmTest /path/to/libvellicor_ffi.so
 * Prints each failed check and exits with status 1 if there was any.
 */
public final class NativeMethodsJvmTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAILED: " + what);
        }
    }

    private static void checkSum(int expected, int[] values, String what) {
        int engine = VornNativeEngine.nativeSumSaturating(values);
        int bridge = NativeEngineBridge.nativeSumSaturating(values);
        check(engine == expected, what + ": engine gave " + engine + ", expected " + expected);
        check(bridge == expected, what + ": bridge gave " + bridge + ", expected " + expected);
    }

    /** The definition, one addition at a time. */
    static int referenceSum(int[] values) {
        long sum = 0;
        for (int v : values) {
            sum = Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, sum + v));
        }
        return (int) sum;
    }

    private static void sums() {
        final int max = Integer.MAX_VALUE;
        final int min = Integer.MIN_VALUE;
        checkSum(0, null, "null array");
        checkSum(0, new int[0], "empty array");
        checkSum(6, new int[] {1, 2, 3}, "1 2 3");
        checkSum(max, new int[] {max, 1}, "saturates high");
        checkSum(max - 1, new int[] {max, 1, -1}, "continues from the clamped sum");
        checkSum(min, new int[] {min, -1}, "saturates low");
        checkSum(min + 5, new int[] {min, -1, 5}, "continues from the low bound");

        Random rng = new Random(42);
        for (int n : new int[] {1, 255, 256, 257, 4096, 100_000}) {
            int[] moderate = new int[n];
            int[] extreme = new int[n];
            for (int i = 0; i < n; i++) {
                moderate[i] = rng.nextInt(2001) - 1000;
                extreme[i] = rng.nextInt(4) == 0 ? (rng.nextBoolean() ? max : min) : rng.nextInt();
            }
            checkSum(referenceSum(moderate), moderate, n + " moderate values");
            checkSum(referenceSum(extreme), extreme, n + " extreme values");
        }
    }

    private static void checkPrice(double expected, double base, double demand, double supply,
            double weight, double cap, long volume, String what) {
        double got = VornNativeEngine.nativeCalculateMarketPrice(
                base, demand, supply, 0.5, 2.0, weight, cap, 1.0, volume);
        check(Double.doubleToRawLongBits(got) == Double.doubleToRawLongBits(expected),
                "price " + what + ": got " + got + ", expected " + expected);
    }

    private static void prices() {
        final double nan = Double.NaN;
        final double inf = Double.POSITIVE_INFINITY;
        checkPrice(90.0, 100, 0, 1, 0.01, 1.5, 0, "ratio 0");
        checkPrice(155.0, 100, 10, 1, 0.01, 1.5, 0, "ratio 10");
        checkPrice(200.0, 100, 10, 1, 0.01, 1.5, 30, "clamped to max");
        checkPrice(200.0, 100, 10, 1, 0.01, 1.5, 80, "volume at cap");
        checkPrice(127.58, 100, 3, 0, 0.01, 1.5, -5, "supply 0, negative volume");
        checkPrice(13.63, 12.34, 5, 20, 0.05, 2.0, 3, "weighted volume");
        checkPrice(0.01, 0.001, 0, 1, 0.01, 1.5, 0, "tiny base");
        checkPrice(0.01, -100, 10, 1, 0.01, 1.5, 0, "negative base");
        checkPrice(90.0, 100, nan, nan, 0.01, 1.5, 0, "NaN demand and supply");
        checkPrice(0.01, 100, inf, inf, 0.01, 1.5, 0, "infinite demand and supply");
        checkPrice(200.0, 100, inf, 4, 0.01, 1.5, 0, "infinite demand");
        checkPrice(162.0, 100, 0, 1, 0.01, nan, 80, "NaN cap leaves volume factor 1.8");
        // The long travels after the doubles: a huge volume must reach the cap.
        checkPrice(135.0, 100, 0, 1, 0.01, 1.5, Long.MAX_VALUE, "long volume");
        double inverted = VornNativeEngine.nativeCalculateMarketPrice(
                100, 0, 1, 3.0, 1.2, 0.01, 1.5, 1.0, 0);
        check(inverted == 120.0, "inverted bounds resolve to the upper bound: " + inverted);
    }

    private static void aura() {
        check(NativeEngineBridge.nativeCheckBossAura(0, 0, 0, 3, 4, 0, 5), "25 >= 25");
        check(!NativeEngineBridge.nativeCheckBossAura(0, 0, 0, 3, 4, 0, 4.999), "radius 4.999");
        check(NativeEngineBridge.nativeCheckBossAura(1, 2, 3, 1, 2, 3, 0), "same point, radius 0");
        for (int i = 0; i < 7; i++) {
            double[] a = {0, 0, 0, 3, 4, 0, 5};
            a[i] = Double.NaN;
            check(!NativeEngineBridge.nativeCheckBossAura(a[0], a[1], a[2], a[3], a[4], a[5], a[6]),
                    "NaN in argument " + i);
        }
    }

    private static void constants() {
        check(VornNativeEngine.nativeAbiVersion() == 1, "ABI version 1");
        check(NativeEngineBridge.nativeEvaluateClock(0, 0, 0, false, false) == 0, "clock 0");
        check(NativeEngineBridge.nativeEvaluateClock(-7, 300, 12, true, true) == 0, "clock 0 always");
    }

    public static void main(String[] args) {
        System.load(args[0]);
        sums();
        prices();
        aura();
        constants();
        if (failures > 0) {
            System.out.println(failures + " check(s) failed");
            System.exit(1);
        }
        System.out.println("all native method checks passed");
    }
}
