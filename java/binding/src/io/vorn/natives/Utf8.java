package io.vorn.natives;

/**
 * Strings to the NUL-terminated UTF-8 that both libraries take, whatever the
 * JVM's default charset is. Exactly one allocation per encoded string: a
 * first pass sizes the array (and spots U+0000), a second fills it.
 */
final class Utf8 {
    private Utf8() {}

    /** Returned by {@link #encodeChecked} for a string holding U+0000. */
    static final byte[] HAS_NUL = new byte[0];

    /**
     * The string as UTF-8 followed by one NUL byte. An unpaired surrogate
     * becomes '?', as String.getBytes does. A U+0000 inside the string would
     * end it early on the native side, so the caller decides what it means.
     */
    static byte[] encodeChecked(String s) {
        int n = s.length();
        int size = 0;
        boolean ascii = true;
        for (int i = 0; i < n; i++) {
            char c = s.charAt(i);
            if (c == 0) {
                return HAS_NUL;
            }
            if (c >= 0x80) {
                ascii = false;
                break;
            }
            size++;
        }
        if (ascii) {
            byte[] out = new byte[n + 1];
            copyAscii(s, out);
            return out;
        }
        for (int i = size; i < n; i++) {
            char c = s.charAt(i);
            if (c == 0) {
                return HAS_NUL;
            } else if (c < 0x80) {
                size += 1;
            } else if (c < 0x800) {
                size += 2;
            } else if (Character.isHighSurrogate(c) && i + 1 < n && Character.isLowSurrogate(s.charAt(i + 1))) {
                size += 4;
                i++;
            } else if (Character.isSurrogate(c)) {
                size += 1; // '?'
            } else {
                size += 3;
            }
        }
        return encodeInto(s, new byte[size + 1]);
    }

    /** The low byte of every char, which for ASCII is its UTF-8: a plain array copy for compact strings. */
    @SuppressWarnings("deprecation")
    private static void copyAscii(String s, byte[] out) {
        s.getBytes(0, s.length(), out, 0);
    }

    private static byte[] encodeInto(String s, byte[] out) {
        int n = s.length();
        int p = 0;
        for (int i = 0; i < n; i++) {
            char c = s.charAt(i);
            if (c < 0x80) {
                out[p++] = (byte) c;
            } else if (c < 0x800) {
                out[p++] = (byte) (0xC0 | (c >> 6));
                out[p++] = (byte) (0x80 | (c & 0x3F));
            } else if (Character.isHighSurrogate(c) && i + 1 < n && Character.isLowSurrogate(s.charAt(i + 1))) {
                int cp = Character.toCodePoint(c, s.charAt(++i));
                out[p++] = (byte) (0xF0 | (cp >> 18));
                out[p++] = (byte) (0x80 | ((cp >> 12) & 0x3F));
                out[p++] = (byte) (0x80 | ((cp >> 6) & 0x3F));
                out[p++] = (byte) (0x80 | (cp & 0x3F));
            } else if (Character.isSurrogate(c)) {
                out[p++] = '?';
            } else {
                out[p++] = (byte) (0xE0 | (c >> 12));
                out[p++] = (byte) (0x80 | ((c >> 6) & 0x3F));
                out[p++] = (byte) (0x80 | (c & 0x3F));
            }
        }
        return out;
    }

    /** As {@link #encodeChecked}, rejecting a string that holds U+0000. */
    static byte[] encode(String s, String what) {
        byte[] out = encodeChecked(s);
        if (out == HAS_NUL) {
            throw new IllegalArgumentException(what + " contains a NUL character");
        }
        return out;
    }
}
