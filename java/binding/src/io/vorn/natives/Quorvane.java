package io.vorn.natives;

import java.util.Objects;
import java.util.Optional;

/**
 * libquorvane_ffi from Java: the chat filter, the boss catalogue and aura
 * test, the staff troll lines, the redstone clock guard and the server status
 * message.
 *
 * <p>All methods are static and thread-safe; the libraries are loaded on the
 * first call (see {@link NativeLibraries}). Strings cross as UTF-8 whatever
 * the JVM's default charset. The text here is only checked or shown, so an
 * unpaired surrogate in it becomes U+FFFD (the replacement character) rather
 * than failing the call: it can neither hide a blocked word nor alter
 * anything kept.
 */
public final class Quorvane {
    private Quorvane() {}

    /**
     * The first blocked word ("hacks", "dupe", "xray", "killaura", in that
     * order) found in the message after full Unicode lower-casing, as stored
     * in the list; empty when the message is clean. Words match anywhere,
     * also inside longer words; accents and look-alike letters are not
     * folded. A U+0000 in the message separates words as a space does, so it
     * cannot hide a word that follows it; an unpaired surrogate counts as
     * U+FFFD.
     */
    public static Optional<String> blockedWord(String message) {
        Objects.requireNonNull(message, "message");
        NativeLibraries.ensureLoaded();
        return Optional.ofNullable(QuorvaneNative.quorvane_chat_filter_inspect(message));
    }

    /**
     * True when the identifier (case-insensitive) names one of the natural
     * bosses; an unpaired surrogate counts as U+FFFD (and so names none).
     *
     * @throws IllegalArgumentException when the identifier holds U+0000
     */
    public static boolean isBossNatural(String bossId) {
        Objects.requireNonNull(bossId, "bossId");
        NativeLibraries.ensureLoaded();
        return QuorvaneNative.quorvane_is_boss_natural(bossId) != 0;
    }

    /**
     * True when (x1, y1, z1) and (x2, y2, z2) lie within radius of each other
     * (on the sphere counts; a negative radius acts as its absolute value);
     * false when any argument is NaN.
     */
    public static boolean checkBossAura(double x1, double y1, double z1, double x2, double y2, double z2,
            double radius) {
        NativeLibraries.ensureLoaded();
        return QuorvaneNative.quorvane_check_boss_aura(x1, y1, z1, x2, y2, z2, radius) != 0;
    }

    /** The staff feedback line for the prank on the player, colour codes included. */
    public static String trollLine(TrollType type, String playerName) {
        return trollLine(Objects.requireNonNull(type, "type").code(), playerName);
    }

    /**
     * The staff feedback line for prank number trollType (0 to 7; any other
     * value, read as unsigned, means 7, Screamer). The name is copied as it
     * is, except that an unpaired surrogate becomes U+FFFD.
     *
     * @throws IllegalArgumentException when the name holds U+0000
     */
    public static String trollLine(int trollType, String playerName) {
        Objects.requireNonNull(playerName, "playerName");
        NativeLibraries.ensureLoaded();
        String line = QuorvaneNative.quorvane_execute_troll(trollType, playerName);
        if (line == null) {
            throw new IllegalStateException("the library gave no troll line");
        }
        return line;
    }

    /**
     * Reports a redstone event at (x, y, z) to the clock guard. Events that
     * are activations and not exempt are counted per position: the 1st to
     * 39th give ALLOW, the 40th and 41st WARN, every later one HALT, for the
     * life of the process. Other events give ALLOW and are not counted.
     */
    public static ClockAction evaluateClock(int x, int y, int z, boolean activation, boolean exempt) {
        NativeLibraries.ensureLoaded();
        return ClockAction.fromCode(QuorvaneNative.quorvane_evaluate_clock(x, y, z, activation ? 1 : 0,
                exempt ? 1 : 0));
    }

    /**
     * The Markdown status message for a Discord channel: performance rating
     * from tps1m, the three TPS figures with two decimals, memory in MB
     * (unsigned) and player slots (unsigned). The message always shows 0
     * connected players and the empty list line.
     */
    public static String statusMessage(long ramUsedMb, long ramMaxMb, int maxPlayers, double tps1m,
            double tps5m, double tps15m) {
        NativeLibraries.ensureLoaded();
        return QuorvaneNative.quorvane_format_tps_message(ramUsedMb, ramMaxMb, 0, maxPlayers, tps1m, tps5m, tps15m);
    }
}
