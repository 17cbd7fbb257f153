package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class Utf8Test {
    private static byte[] expected(String s) {
        byte[] bytes = s.getBytes(StandardCharsets.UTF_8);
        return Arrays.copyOf(bytes, bytes.length + 1);
    }

    @ParameterizedTest
    @ValueSource(strings = {"", "world", "Ñandú", "§aGrün", "PÜTA ÉSTE", "emoji 😀 and 𝄞", "ΣΊΣΥΦΟΣ",
            "日本語のテキスト", "x\u007f\u0080\u07ff\u0800\uffff"})
    void encodesAsUtf8WithOneTrailingNul(String s) {
        assertArrayEquals(expected(s), Utf8.encodeChecked(s));
    }

    @Test
    void unpairedSurrogatesBecomeQuestionMarksLikeGetBytes() {
        for (String s : new String[] {"a\ud800b", "\udc00", "end\ud83d", "\ud83d\ud83d\ude00"}) {
            assertArrayEquals(expected(s), Utf8.encodeChecked(s), s);
        }
    }

    @Test
    void randomStringsMatchTheJdkEncoder() {
        Random rng = new Random(7);
        for (int i = 0; i < 2000; i++) {
            char[] chars = new char[rng.nextInt(40)];
            for (int j = 0; j < chars.length; j++) {
                int kind = rng.nextInt(4);
                chars[j] = (char) switch (kind) {
                    case 0 -> 1 + rng.nextInt(0x7f);
                    case 1 -> 0x80 + rng.nextInt(0x780);
                    case 2 -> 0xd800 + rng.nextInt(0x800);
                    default -> 0x800 + rng.nextInt(0xf7ff);
                };
            }
            String s = new String(chars);
            assertArrayEquals(expected(s), Utf8.encodeChecked(s), s);
        }
    }

    @Test
    void nulIsReportedAfterAsciiOrNonAsciiPrefix() {
        assertSame(Utf8.HAS_NUL, Utf8.encodeChecked("ab\u0000cd"));
        assertSame(Utf8.HAS_NUL, Utf8.encodeChecked("Ñ\u0000"));
        assertThrows(IllegalArgumentException.class, () -> Utf8.encode("w\u0000", "world"));
    }
}
