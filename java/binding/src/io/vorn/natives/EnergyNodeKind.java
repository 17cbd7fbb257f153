package io.vorn.natives;

/** Kind of a node of the energy network, numbered as the library numbers it. */
public enum EnergyNodeKind {
    GENERATOR,
    CAPACITOR,
    CONSUMER;

    private static final EnergyNodeKind[] BY_CODE = values();

    /** The library's number for this kind (0, 1, 2). */
    public int code() {
        return ordinal();
    }

    static EnergyNodeKind fromCode(int code) {
        if (code < 0 || code >= BY_CODE.length) {
            throw new IllegalStateException("unknown energy node kind " + Integer.toUnsignedString(code));
        }
        return BY_CODE[code];
    }
}
