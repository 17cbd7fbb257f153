package io.vorn.natives;

/** The staff pranks whose feedback line {@link Quorvane#trollLine} renders, in library order. */
public enum TrollType {
    FAKE_OP,
    FAKE_CRASH,
    HARMLESS_VOID_FALL,
    FALLING_ANVIL,
    CREEPER_HISS,
    PHANTOM_SPIDERS,
    COSMETIC_LIGHTNING,
    SCREAMER;

    /** The library's number for this prank (0 to 7). */
    public int code() {
        return ordinal();
    }
}
