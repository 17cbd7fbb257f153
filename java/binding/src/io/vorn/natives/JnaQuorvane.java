package io.vorn.natives;

import com.sun.jna.Native;
import com.sun.jna.NativeLibrary;
import com.sun.jna.Pointer;
import java.nio.file.Path;

/**
 * libquorvane_ffi through JNA direct mapping: byte arrays for strings, and a
 * returned char * taken as a long so that a NULL answer (a clean chat line)
 * costs no object.
 */
final class JnaQuorvane implements QuorvaneCalls {
    JnaQuorvane(Path file) {
        Native.register(JnaQuorvane.class, NativeLibrary.getInstance(file.toString()));
    }

    private static native void quorvane_free_string(long text);

    private static native long quorvane_chat_filter_inspect(byte[] message);

    private static native int quorvane_is_boss_natural(byte[] bossId);

    private static native int quorvane_check_boss_aura(double x1, double y1, double z1, double x2, double y2,
            double z2, double radius);

    private static native long quorvane_execute_troll(int trollType, byte[] playerName);

    private static native byte quorvane_evaluate_clock(int x, int y, int z, int isActivation, int isExempt);

    private static native long quorvane_format_tps_message(long ramUsedMb, long ramMaxMb, int onlinePlayers,
            int maxPlayers, double tps1m, double tps5m, double tps15m);

    private static String take(long address) {
        if (address == 0) {
            return null;
        }
        try {
            return new Pointer(address).getString(0, "UTF-8");
        } finally {
            quorvane_free_string(address);
        }
    }

    @Override
    public String chatFilterInspect(byte[] message) {
        return take(quorvane_chat_filter_inspect(message));
    }

    @Override
    public boolean isBossNatural(byte[] bossId) {
        return quorvane_is_boss_natural(bossId) != 0;
    }

    @Override
    public boolean checkBossAura(double x1, double y1, double z1, double x2, double y2, double z2, double radius) {
        return quorvane_check_boss_aura(x1, y1, z1, x2, y2, z2, radius) != 0;
    }

    @Override
    public String executeTroll(int trollType, byte[] playerName) {
        return take(quorvane_execute_troll(trollType, playerName));
    }

    @Override
    public int evaluateClock(int x, int y, int z, int isActivation, int isExempt) {
        return quorvane_evaluate_clock(x, y, z, isActivation, isExempt) & 0xFF;
    }

    @Override
    public String formatTpsMessage(long ramUsedMb, long ramMaxMb, int onlinePlayers, int maxPlayers,
            double tps1m, double tps5m, double tps15m) {
        return take(quorvane_format_tps_message(ramUsedMb, ramMaxMb, onlinePlayers, maxPlayers, tps1m, tps5m,
                tps15m));
    }
}
