package com.vellicor.core.services.nativeengine;

/**
 * Native services of libvellicor_ffi for the block-machine plugin. Load the
 * library (System.load or System.loadLibrary("vellicor_ffi")) before the
 * first call; the methods are bound by name on first use.
 */
public final class VornNativeEngine {
    private VornNativeEngine() {}

    /**
     * Sum of the elements, first to last, clamped to the int range after every
     * addition. Null and empty arrays give 0.
     */
    public static native int nativeSumSaturating(int[] values);

    /** Version of this native interface: 1. */
    public static native int nativeAbiVersion();

    /**
     * Market price in whole hundredths, never below 0.01. Requires
     * minMultiplier <= maxMultiplier, neither NaN (otherwise the multiplier
     * ends up as maxMultiplier, and a NaN bound clamps nothing).
     */
    public static native double nativeCalculateMarketPrice(double basePrice, double marketDemand,
            double marketSupply, double minMultiplier, double maxMultiplier, double volumeWeight,
            double volumeCap, double globalMultiplier, long volume);
}
