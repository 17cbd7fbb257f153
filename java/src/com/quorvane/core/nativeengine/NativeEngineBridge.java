package com.quorvane.core.nativeengine;

/**
 * Native methods of libvellicor_ffi for the suite plugin. Load the library
 * (System.load or System.loadLibrary("vellicor_ffi")) before the first call.
 */
public final class NativeEngineBridge {
    private NativeEngineBridge() {}

    /**
     * True when radius * radius is at least the squared distance between the
     * two points; any NaN gives false.
     */
    public static native boolean nativeCheckBossAura(double x1, double y1, double z1,
            double x2, double y2, double z2, double radius);

    /** Always 0 (allow): the redstone clock guard is not part of this library. */
    public static native int nativeEvaluateClock(int x, int y, int z, boolean isActivation,
            boolean isExempt);

    /** The same saturating sum as VornNativeEngine.nativeSumSaturating. */
    public static native int nativeSumSaturating(int[] values);
}
