package io.vorn.natives;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_DOUBLE;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_LONG;

import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.nio.file.Path;

/** libquorvane_ffi through the foreign function API; no JNA needed. */
final class FfmQuorvane implements QuorvaneCalls {
    private static SymbolLookup lookup;

    FfmQuorvane(Path file) {
        SymbolLookup opened = Ffm.open(file);
        synchronized (FfmQuorvane.class) {
            lookup = opened;
        }
        Handles.FREE.type(); // binds every export now, so a missing one fails the load
    }

    /** Method handles in static finals, which the JIT treats as constants. */
    private static final class Handles {
        private static SymbolLookup lookup() {
            synchronized (FfmQuorvane.class) {
                return lookup;
            }
        }

        static final MethodHandle FREE = Ffm.bind(lookup(), "quorvane_free_string",
                FunctionDescriptor.ofVoid(JAVA_LONG), Ffm.CRITICAL);
        static final MethodHandle INSPECT = Ffm.bind(lookup(), "quorvane_chat_filter_inspect",
                FunctionDescriptor.of(JAVA_LONG, ADDRESS), Ffm.CRITICAL);
        static final MethodHandle IS_BOSS = Ffm.bind(lookup(), "quorvane_is_boss_natural",
                FunctionDescriptor.of(JAVA_INT, ADDRESS), Ffm.CRITICAL);
        static final MethodHandle AURA = Ffm.bind(lookup(), "quorvane_check_boss_aura",
                FunctionDescriptor.of(JAVA_INT, JAVA_DOUBLE, JAVA_DOUBLE, JAVA_DOUBLE, JAVA_DOUBLE, JAVA_DOUBLE,
                        JAVA_DOUBLE, JAVA_DOUBLE), Ffm.CRITICAL);
        static final MethodHandle TROLL = Ffm.bind(lookup(), "quorvane_execute_troll",
                FunctionDescriptor.of(JAVA_LONG, JAVA_INT, ADDRESS), Ffm.CRITICAL);
        static final MethodHandle CLOCK = Ffm.bind(lookup(), "quorvane_evaluate_clock",
                FunctionDescriptor.of(JAVA_BYTE, JAVA_INT, JAVA_INT, JAVA_INT, JAVA_INT, JAVA_INT), Ffm.CRITICAL);
        static final MethodHandle TPS = Ffm.bind(lookup(), "quorvane_format_tps_message",
                FunctionDescriptor.of(JAVA_LONG, JAVA_LONG, JAVA_LONG, JAVA_INT, JAVA_INT, JAVA_DOUBLE,
                        JAVA_DOUBLE, JAVA_DOUBLE), Ffm.CRITICAL);
    }

    @Override
    public String chatFilterInspect(byte[] message) {
        try {
            return Ffm.take((long) Handles.INSPECT.invokeExact(MemorySegment.ofArray(message)), Handles.FREE);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public boolean isBossNatural(byte[] bossId) {
        try {
            return (int) Handles.IS_BOSS.invokeExact(MemorySegment.ofArray(bossId)) != 0;
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public boolean checkBossAura(double x1, double y1, double z1, double x2, double y2, double z2, double radius) {
        try {
            return (int) Handles.AURA.invokeExact(x1, y1, z1, x2, y2, z2, radius) != 0;
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public String executeTroll(int trollType, byte[] playerName) {
        try {
            return Ffm.take((long) Handles.TROLL.invokeExact(trollType, MemorySegment.ofArray(playerName)),
                    Handles.FREE);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public int evaluateClock(int x, int y, int z, int isActivation, int isExempt) {
        try {
            return (byte) Handles.CLOCK.invokeExact(x, y, z, isActivation, isExempt) & 0xFF;
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public String formatTpsMessage(long ramUsedMb, long ramMaxMb, int onlinePlayers, int maxPlayers,
            double tps1m, double tps5m, double tps15m) {
        try {
            return Ffm.take((long) Handles.TPS.invokeExact(ramUsedMb, ramMaxMb, onlinePlayers, maxPlayers, tps1m,
                    tps5m, tps15m), Handles.FREE);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }
}
