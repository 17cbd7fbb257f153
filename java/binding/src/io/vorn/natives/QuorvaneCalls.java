package io.vorn.natives;

/**
 * The C exports of libquorvane_ffi as one back-end binds them; see
 * {@link VellicorCalls} for the string rules.
 */
interface QuorvaneCalls {
    /** The blocked word, or null. */
    String chatFilterInspect(byte[] message);

    boolean isBossNatural(byte[] bossId);

    boolean checkBossAura(double x1, double y1, double z1, double x2, double y2, double z2, double radius);

    /** The line, or null when the export gave none. */
    String executeTroll(int trollType, byte[] playerName);

    int evaluateClock(int x, int y, int z, int isActivation, int isExempt);

    String formatTpsMessage(long ramUsedMb, long ramMaxMb, int onlinePlayers, int maxPlayers,
            double tps1m, double tps5m, double tps15m);
}
