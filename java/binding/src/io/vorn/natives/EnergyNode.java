package io.vorn.natives;

/**
 * One node of the energy network.
 *
 * @param kind   generator, capacitor or consumer
 * @param amount the generator's output, the capacitor's capacity or the
 *               consumer's demand per tick (unsigned)
 * @param stored the capacitor's stored energy (unsigned); 0 for the other kinds
 */
public record EnergyNode(EnergyNodeKind kind, long amount, long stored) {
    @Override
    public String toString() {
        return "EnergyNode[" + kind + ", amount=" + Long.toUnsignedString(amount)
                + ", stored=" + Long.toUnsignedString(stored) + "]";
    }
}
