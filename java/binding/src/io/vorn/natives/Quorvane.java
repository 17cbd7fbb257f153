package io.vorn.natives;

import java.util.Objects;
import java.util.Optional;

/**
 * libquorvane_ffi from Java: the chat filter, the boss catalogue and aura
 * test, the staff troll lines, the redstone clock guard and the server status
 * message.
 *
 * <p>All methods are static and thread-safe; the library is loaded on the
 * first call (see {@link NativeLibraries}). Strings cross as UTF-8 whatever
 * the JVM's default charset.
 */
public final class Quorvane {
    private Quorvane() {}

    private static final class Holder {
        static final NativeLibraries.Loaded<QuorvaneCalls> LOADED;
        static final UnsatisfiedLinkError FAILURE;
        static final QuorvaneCalls CALLS;

        static {
            NativeLibraries.Loaded<QuorvaneCalls> loaded = null;
            UnsatisfiedLinkError failure = null;
            try {
                loaded = NativeLibraries.load(NativeLibraries.Library.QUORVANE, QuorvaneCalls.class);
            } catch (UnsatisfiedLinkError e) {
                failure = e;
            }
            LOADED = loaded;
            FAILURE = failure;
            CALLS = loaded == null ? null : loaded.calls();
        }
    }

    static NativeLibraries.Loaded<QuorvaneCalls> loaded() {
        calls();
        return Holder.LOADED;
    }

    private static QuorvaneCalls calls() {
        QuorvaneCalls calls = Holder.CALLS;
        if (calls == null) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError(Holder.FAILURE.getMessage());
            error.initCause(Holder.FAILURE);
            throw error;
        }
        return calls;
    }

    /**
     * The first blocked word ("hacks", "dupe", "xray", "killaura", in that
     * order) found in the message after full Unicode lower-casing, as stored
     * in the list; empty when the message is clean. Words match anywhere,
     * also inside longer words; accents and look-alike letters are not
     * folded. A U+0000 in the message separates text that is checked piece
     * by piece, so it cannot hide a word that follows it.
     */
    public static Optional<String> blockedWord(String message) {
        byte[] utf8 = Utf8.encodeChecked(Objects.requireNonNull(message, "message"));
        if (utf8 == Utf8.HAS_NUL) {
            return blockedWordInPieces(message);
        }
        return Optional.ofNullable(calls().chatFilterInspect(utf8));
    }

    private static Optional<String> blockedWordInPieces(String message) {
        // The first word in list order wins over all pieces, as for one message.
        String best = null;
        int bestRank = Integer.MAX_VALUE;
        for (String piece : message.split("\u0000")) {
            String word = piece.isEmpty() ? null : calls().chatFilterInspect(Utf8.encode(piece, "message"));
            int rank = word == null ? Integer.MAX_VALUE : rank(word);
            if (rank < bestRank) {
                best = word;
                bestRank = rank;
            }
        }
        return Optional.ofNullable(best);
    }

    private static int rank(String word) {
        return switch (word) {
            case "hacks" -> 0;
            case "dupe" -> 1;
            case "xray" -> 2;
            case "killaura" -> 3;
            default -> 4;
        };
    }

    /** True when the identifier (case-insensitive) names one of the natural bosses. */
    public static boolean isBossNatural(String bossId) {
        return calls().isBossNatural(Utf8.encode(Objects.requireNonNull(bossId, "bossId"), "bossId"));
    }

    /**
     * True when (x1, y1, z1) and (x2, y2, z2) lie within radius of each other
     * (on the sphere counts; a negative radius acts as its absolute value);
     * false when any argument is NaN.
     */
    public static boolean checkBossAura(double x1, double y1, double z1, double x2, double y2, double z2,
            double radius) {
        return calls().checkBossAura(x1, y1, z1, x2, y2, z2, radius);
    }

    /** The staff feedback line for the prank on the player, colour codes included. */
    public static String trollLine(TrollType type, String playerName) {
        return trollLine(Objects.requireNonNull(type, "type").code(), playerName);
    }

    /**
     * The staff feedback line for prank number trollType (0 to 7; any other
     * value, read as unsigned, means 7, Screamer).
     */
    public static String trollLine(int trollType, String playerName) {
        String line = calls().executeTroll(trollType,
                Utf8.encode(Objects.requireNonNull(playerName, "playerName"), "playerName"));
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
        return ClockAction.fromCode(calls().evaluateClock(x, y, z, activation ? 1 : 0, exempt ? 1 : 0));
    }

    /**
     * The Markdown status message for a Discord channel: performance rating
     * from tps1m, the three TPS figures with two decimals, memory in MB
     * (unsigned) and player slots. The message always shows 0 connected
     * players and the empty list line.
     */
    public static String statusMessage(long ramUsedMb, long ramMaxMb, int maxPlayers, double tps1m,
            double tps5m, double tps15m) {
        return calls().formatTpsMessage(ramUsedMb, ramMaxMb, 0, maxPlayers, tps1m, tps5m, tps15m);
    }
}
