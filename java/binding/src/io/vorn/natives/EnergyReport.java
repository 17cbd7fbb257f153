package io.vorn.natives;

/**
 * Totals of one energy solve, all taken from the same tick cycle. Every
 * amount is an unsigned 64-bit value held in a long (read values above
 * Long.MAX_VALUE with Long.toUnsignedString or Long.compareUnsigned); the
 * library saturates at 2^64 - 1 instead of wrapping.
 */
public record EnergyReport(long generatedEnergy, long totalDemand, long deliveredEnergy,
        long chargedEnergy, long dischargedEnergy, long wastedEnergy, long unmetDemand) {

    /** The report before the first tick cycle: all zeros. */
    public static final EnergyReport EMPTY = new EnergyReport(0, 0, 0, 0, 0, 0, 0);

    static EnergyReport of(long[] f) {
        return new EnergyReport(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    }

    @Override
    public String toString() {
        return "EnergyReport[generated=" + Long.toUnsignedString(generatedEnergy)
                + ", demand=" + Long.toUnsignedString(totalDemand)
                + ", delivered=" + Long.toUnsignedString(deliveredEnergy)
                + ", charged=" + Long.toUnsignedString(chargedEnergy)
                + ", discharged=" + Long.toUnsignedString(dischargedEnergy)
                + ", wasted=" + Long.toUnsignedString(wastedEnergy)
                + ", unmet=" + Long.toUnsignedString(unmetDemand) + "]";
    }
}
