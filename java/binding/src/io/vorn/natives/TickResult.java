package io.vorn.natives;

/**
 * Outcome of one tick cycle.
 *
 * @param tickIndex      the tick counter before this cycle: 0 for the first
 *                       cycle of the process (unsigned)
 * @param machinesTicked blocks in the store when the cycle counted them
 *                       (unsigned)
 */
public record TickResult(long tickIndex, long machinesTicked) {
    @Override
    public String toString() {
        return "TickResult[tickIndex=" + Long.toUnsignedString(tickIndex)
                + ", machinesTicked=" + Long.toUnsignedString(machinesTicked) + "]";
    }
}
