package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * Strings that UTF-8 cannot carry unchanged: an unpaired surrogate or U+0000.
 * What the store keeps is refused, so that two strings never become one key;
 * text only checked or shown takes U+FFFD instead, so that it can neither
 * hide a blocked word nor fail the call.
 */
class StringsTest {
    private static final String HIGH = "\uD800";
    private static final String LOW = "\uDC00";

    @Test
    void storedStringsWithAnUnpairedSurrogateOrNulAreRefused() {
        List<String> bad = List.of("w" + HIGH, "w\uDBFF", LOW + "w", "w" + LOW + HIGH, "w\u0000x");
        for (String s : bad) {
            List<Executable> calls = List.of(
                    () -> Vellicor.putBlock(s, 0, 0, 0, "vorn:id", "d"),
                    () -> Vellicor.putBlock("w", 0, 0, 0, s, "d"),
                    () -> Vellicor.putBlock("w", 0, 0, 0, "vorn:id", s),
                    () -> Vellicor.removeBlock(s, 0, 0, 0),
                    () -> Vellicor.blockId(s, 0, 0, 0),
                    () -> Vellicor.blockData(s, 0, 0, 0),
                    () -> Vellicor.loadDatabase(s),
                    () -> Vellicor.saveDatabase(s));
            for (Executable call : calls) {
                IllegalArgumentException e = assertThrows(IllegalArgumentException.class, call, s);
                assertTrue(e.getMessage().contains("unpaired surrogate") || e.getMessage().contains("U+0000"),
                        e.getMessage());
            }
        }
    }

    @Test
    void worldsThatOnceCollidedStayApart() {
        // "w\uD800", "w\uDBFF" and "w?" were one key: now only "w?" is a world.
        assertTrue(Vellicor.putBlock("w?", 3, 3, 3, "vorn:q", "signo"));
        assertThrows(IllegalArgumentException.class, () -> Vellicor.blockData("w" + HIGH, 3, 3, 3));
        assertThrows(IllegalArgumentException.class, () -> Vellicor.putBlock("w\uDBFF", 3, 3, 3, "vorn:x", null));
        assertEquals(Optional.of("signo"), Vellicor.blockData("w?", 3, 3, 3));
        assertTrue(Vellicor.removeBlock("w?", 3, 3, 3));
    }

    @Test
    void pairedSurrogatesAreText() {
        String world = "mundo_😀_𝄞";
        assertTrue(Vellicor.putBlock(world, 4, 4, 4, "vorn:😀", "𝄞"));
        assertEquals(Optional.of("vorn:😀"), Vellicor.blockId(world, 4, 4, 4));
        assertEquals(Optional.of("𝄞"), Vellicor.blockData(world, 4, 4, 4));
        assertTrue(Vellicor.removeBlock(world, 4, 4, 4));
    }

    @Test
    void shownTextTakesTheReplacementCharacter() {
        assertEquals("§a[Troll] Mensaje de Fake OP enviado a Nube\uFFFD", Quorvane.trollLine(0, "Nube" + HIGH));
        assertEquals("§a[Troll] Mensaje de Fake OP enviado a \uFFFD\uFFFDx",
                Quorvane.trollLine(0, LOW + HIGH + "x"));
        assertFalse(Quorvane.isBossNatural("zeus" + HIGH));
        assertTrue(Quorvane.isBossNatural("zeus"));
        assertThrows(IllegalArgumentException.class, () -> Quorvane.isBossNatural("zeus\u0000"));
        assertThrows(IllegalArgumentException.class, () -> Quorvane.trollLine(0, "Nube\u0000"));
    }

    @Test
    void aSurrogateOrNulCannotHideABlockedWordNorFailTheCheck() {
        assertEquals(Optional.of("xray"), Quorvane.blockedWord("XRAY" + HIGH));
        assertEquals(Optional.of("hacks"), Quorvane.blockedWord(LOW + "hacks"));
        assertEquals(Optional.of("dupe"), Quorvane.blockedWord("a" + HIGH + "b DUPE"));
        assertEquals(Optional.of("hacks"), Quorvane.blockedWord("hola\u0000HACKS"));
        assertEquals(Optional.empty(), Quorvane.blockedWord("hac" + HIGH + "ks"));
        assertEquals(Optional.empty(), Quorvane.blockedWord("hac\u0000ks"));
    }
}
