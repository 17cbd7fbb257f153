package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Every method of Quorvane. */
class QuorvaneTest {
    @ParameterizedTest
    @CsvSource(delimiter = '|', nullValues = "-", value = {
        "vendo HACKS baratos | hacks",
        "ÉSTE SERVIDOR TIENE XRAY | xray",        // non-ASCII upper case before the word
        "\u212AILLAURA activado | killaura",       // KELVIN SIGN lower-cases to k
        "Ñandú quiere DUPE | dupe",
        "xray y luego hacks | hacks",              // list order, not message order
        "§cPÜTA killaura§r | killaura",
        "ΣΊΣΥΦΟΣ 😀 sin palabras | -",
        "Ñandú corre por la pampa | -",
        "x r a y separado | -",
    })
    void blockedWordAfterUnicodeLowerCasing(String message, String word) {
        assertEquals(Optional.ofNullable(word), Quorvane.blockedWord(message));
    }

    @Test
    void aNulCannotHideAWord() {
        assertEquals(Optional.of("hacks"), Quorvane.blockedWord("hola\u0000HACKS"));
        assertEquals(Optional.of("hacks"), Quorvane.blockedWord("xray\u0000hacks"));
        assertEquals(Optional.empty(), Quorvane.blockedWord("hac\u0000ks"));
    }

    @Test
    void longMessageIsCheckedWhole() {
        String spam = "ñ".repeat(5000) + "Dupe";
        assertEquals(Optional.of("dupe"), Quorvane.blockedWord(spam));
    }

    @ParameterizedTest
    @CsvSource({"zeus,true", "ZEUS,true", "dragon_negro,true", "DragonNegro,true", "wither_storm,false",
            "desconocido,false", "'',false", "Ñandú,false"})
    void naturalBosses(String id, boolean natural) {
        assertEquals(natural, Quorvane.isBossNatural(id));
    }

    @Test
    void bossAura() {
        assertTrue(Quorvane.checkBossAura(0, 0, 0, 3, 4, 0, 5));
        assertFalse(Quorvane.checkBossAura(0, 0, 0, 3, 4, 0, 4.999));
        assertTrue(Quorvane.checkBossAura(0, 0, 0, 3, 4, 0, -5));
        assertFalse(Quorvane.checkBossAura(Double.NaN, 0, 0, 3, 4, 0, 5));
        assertFalse(Quorvane.checkBossAura(0, 0, 0, 3, 4, 0, Double.NaN));
    }

    @Test
    void trollLines() {
        assertEquals("§a[Troll] Mensaje de Fake OP enviado a Nube42", Quorvane.trollLine(TrollType.FAKE_OP, "Nube42"));
        assertEquals("§7[Troll] Yunque cayendo invocado sobre Nube42", Quorvane.trollLine(3, "Nube42"));
        assertEquals("§e[Troll] Caída de vacío inofensiva aplicada a Ñandú",
                Quorvane.trollLine(TrollType.HARMLESS_VOID_FALL, "Ñandú"));
        assertEquals("§c[Troll] Pantalla de Fake Crash simulada para ", Quorvane.trollLine(TrollType.FAKE_CRASH, ""));
        for (int type : new int[] {7, 8, 255, -1}) {
            assertEquals("§4[Troll] Screamer de terror enviado a §cNube42", Quorvane.trollLine(type, "§cNube42"));
        }
        String a = Quorvane.trollLine(0, "x");
        assertNotSame(a, Quorvane.trollLine(0, "x"));
        assertThrows(NullPointerException.class, () -> Quorvane.trollLine(0, null));
    }

    @Test
    void clockEscalatesPerPosition() {
        // Coordinates no other test uses: the guard lives as long as the JVM.
        int x = 1_000_003, y = 64, z = -20;
        for (int i = 1; i <= 39; i++) {
            assertEquals(ClockAction.ALLOW, Quorvane.evaluateClock(x, y, z, true, false), "event " + i);
            // Neither a non-activation nor an exempt event is counted.
            assertEquals(ClockAction.ALLOW, Quorvane.evaluateClock(x, y, z, false, false));
            assertEquals(ClockAction.ALLOW, Quorvane.evaluateClock(x, y, z, true, true));
        }
        assertEquals(ClockAction.ALLOW, Quorvane.evaluateClock(x, y, z + 1, true, false));
        assertEquals(ClockAction.WARN, Quorvane.evaluateClock(x, y, z, true, false));
        assertEquals(ClockAction.WARN, Quorvane.evaluateClock(x, y, z, true, false));
        assertEquals(ClockAction.HALT, Quorvane.evaluateClock(x, y, z, true, false));
        assertEquals(ClockAction.HALT, Quorvane.evaluateClock(x, y, z, true, false));
        assertEquals(2, ClockAction.HALT.code());
    }

    @Test
    void statusMessage() {
        assertEquals("📊 **Estado del Servidor Brimvale (Motor Vorn)**\n"
                + "• **Rendimiento:** 🟢 Excelente\n"
                + "• **TPS (1m / 5m / 15m):** `20.00` | `19.50` | `18.20`\n"
                + "• **Memoria RAM:** `4096 MB / 8192 MB`\n"
                + "• **Jugadores Conectados:** `0 / 50` \n"
                + "👥 **Lista:** *No hay jugadores conectados en este momento.*",
                Quorvane.statusMessage(4096, 8192, 50, 20.0, 19.5, 18.2));
        String big = Quorvane.statusMessage(-1L, 0, 0, Double.NaN, 19.125, 16.999);
        assertTrue(big.contains("`18446744073709551615 MB / 0 MB`"), big);
        assertTrue(big.contains("🔴 Carga Alta") && big.contains("`NaN` | `19.12` | `17.00`"), big);
    }
}
