package io.vorn.natives;

/** Verdict of the redstone clock guard for one event at a block position. */
public enum ClockAction {
    /** Not counted, or the position's count is still below the threshold. */
    ALLOW,
    /** The position reached the threshold and used one of its two warnings. */
    WARN,
    /** The position reached the threshold with no warning left: stop the clock. */
    HALT;

    private static final ClockAction[] BY_CODE = values();

    /** The library's number for this verdict (0, 1, 2). */
    public int code() {
        return ordinal();
    }

    static ClockAction fromCode(int code) {
        if (code < 0 || code >= BY_CODE.length) {
            throw new IllegalStateException("unknown clock verdict " + code);
        }
        return BY_CODE[code];
    }
}
