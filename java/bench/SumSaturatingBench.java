import com.vellicor.core.services.nativeengine.VornNativeEngine;
import java.util.Arrays;
import java.util.Random;

/**
 * Time per call of VornNativeEngine.nativeSumSaturating beside the same
 * saturating sum written as a plain Java loop, for arrays of 16 and 100,000
 * random values in [-1000, 1000].
 * Usage: java SumSaturatingBench /path/to/libvellicor_ffi.so [repetitions]
 * Each repetition times a batch of calls lasting about 0.2 s after a warm-up
 * that lets the JIT compile both paths; the median over repetitions is shown.
 */
public final class SumSaturatingBench {
    private static long sink;

    static int javaSum(int[] values) {
        int sum = 0;
        for (int v : values) {
            int next = sum + v;
            // Overflow iff both operands have the sign opposite to the result.
            if (((sum ^ next) & (v ^ next)) < 0) {
                next = v > 0 ? Integer.MAX_VALUE : Integer.MIN_VALUE;
            }
            sum = next;
        }
        return sum;
    }

    interface Sum {
        int apply(int[] values);
    }

    private static double nsPerCall(Sum sum, int[] values, long calls) {
        long start = System.nanoTime();
        long acc = 0;
        for (long i = 0; i < calls; i++) {
            acc += sum.apply(values);
        }
        long elapsed = System.nanoTime() - start;
        sink += acc;
        return (double) elapsed / calls;
    }

    private static double medianNs(Sum sum, int[] values, int repetitions) {
        long calls = 1;
        while (nsPerCall(sum, values, calls) * calls < 50_000_000.0) {
            calls *= 2;  // also serves as the warm-up
        }
        calls *= 4;
        double[] runs = new double[repetitions];
        for (int r = 0; r < repetitions; r++) {
            runs[r] = nsPerCall(sum, values, calls);
        }
        Arrays.sort(runs);
        return runs[repetitions / 2];
    }

    public static void main(String[] args) {
        System.load(args[0]);
        int repetitions = args.length > 1 ? Integer.parseInt(args[1]) : 5;
        Random rng = new Random(1);
        System.out.printf("%-10s %14s %14s %8s%n", "elements", "native ns", "java loop ns", "ratio");
        for (int n : new int[] {16, 100_000}) {
            int[] values = new int[n];
            for (int i = 0; i < n; i++) values[i] = rng.nextInt(2001) - 1000;
            if (VornNativeEngine.nativeSumSaturating(values) != javaSum(values)) {
                throw new AssertionError("native and Java sums differ");
            }
            double nativeNs = medianNs(VornNativeEngine::nativeSumSaturating, values, repetitions);
            double javaNs = medianNs(SumSaturatingBench::javaSum, values, repetitions);
            System.out.printf("%-10d %14.1f %14.1f %8.2f%n", n, nativeNs, javaNs, nativeNs / javaNs);
        }
        if (sink == 42) System.out.println();
    }
}
