package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * Every method of Vellicor. The store,
 * the energy network and the tick counter live as long as the JVM, so each
 * test uses its own world name or coordinates and checks differences.
 */
class VellicorTest {
    @TempDir
    Path dir;

    @Test
    void blocksRoundTripNonAsciiText() {
        String world = "mundo_Ñandú_😀";
        long before = Vellicor.totalBlockCount();
        assertTrue(Vellicor.putBlock(world, 1, -64, 2, "vorn:máquina", "{\"nombre\":\"Ñandú\",\"ε\":\"§a\"}"));
        assertEquals(Optional.of("vorn:máquina"), Vellicor.blockId(world, 1, -64, 2));
        assertEquals(Optional.of("{\"nombre\":\"Ñandú\",\"ε\":\"§a\"}"), Vellicor.blockData(world, 1, -64, 2));
        assertEquals(before + 1, Vellicor.totalBlockCount());
        // Worlds compare byte for byte: another spelling is another world.
        assertEquals(Optional.empty(), Vellicor.blockId("mundo_ñandú_😀", 1, -64, 2));
        assertTrue(Vellicor.putBlock(world, 1, -64, 2, "vorn:cable", null));
        assertEquals(Optional.of(""), Vellicor.blockData(world, 1, -64, 2));
        assertTrue(Vellicor.removeBlock(world, 1, -64, 2));
        assertFalse(Vellicor.removeBlock(world, 1, -64, 2));
        assertEquals(Optional.empty(), Vellicor.blockData(world, 1, -64, 2));
        assertEquals(before, Vellicor.totalBlockCount());
    }

    @Test
    void badArgumentsAreRejectedInJava() {
        assertThrows(NullPointerException.class, () -> Vellicor.putBlock(null, 0, 0, 0, "id", "d"));
        assertThrows(NullPointerException.class, () -> Vellicor.putBlock("w", 0, 0, 0, null, "d"));
        assertThrows(IllegalArgumentException.class, () -> Vellicor.putBlock("w\u0000x", 0, 0, 0, "id", "d"));
        assertThrows(IllegalArgumentException.class, () -> Vellicor.blockId("w\u0000", 0, 0, 0));
    }

    @Test
    void saveThenLoadThroughPathAndUri() throws IOException {
        String world = "guardado";
        Path db = dir.resolve("bloques.db");
        assertEquals(0, Vellicor.loadDatabase(db)); // creates the file and its table
        Vellicor.saveDatabase(db); // flush marks left by other tests
        assertEquals(0, Vellicor.dirtyBlockCount());
        Vellicor.putBlock(world, 5, 6, 7, "vorn:horno", "calor=ñ");
        Vellicor.putBlock(world, 5, 6, 8, "vorn:tubo", null);
        assertEquals(2, Vellicor.dirtyBlockCount());
        assertEquals(2, Vellicor.saveDatabase(db));
        assertEquals(0, Vellicor.dirtyBlockCount());
        assertTrue(Files.size(db) > 0);

        // Gone from the store, then back from the file (also named by a file: URI).
        Vellicor.removeBlock(world, 5, 6, 7);
        Vellicor.removeBlock(world, 5, 6, 8);
        assertTrue(Vellicor.loadDatabase(db.toUri().toString()) >= 2);
        assertEquals(Optional.of("calor=ñ"), Vellicor.blockData(world, 5, 6, 7));
        assertEquals(Optional.of("vorn:tubo"), Vellicor.blockId(world, 5, 6, 8));
        Vellicor.saveDatabase(db); // the removals, loaded back over, still write their rows
    }

    @Test
    void nonAsciiPathsCrossAsUtf8() throws IOException {
        // Under LANG=C a Path cannot even hold "Ñ"; the String overload still
        // reaches the file the library names in UTF-8.
        String db = dir.resolve("mundo").toString() + "-Ñandú-😀.db";
        assertEquals(0, Vellicor.loadDatabase(db));
        Vellicor.putBlock("ñ", 0, 0, 0, "vorn:ñ", "Ñandú");
        assertTrue(Vellicor.saveDatabase(db) >= 1);
        Vellicor.removeBlock("ñ", 0, 0, 0);
        assertTrue(Vellicor.loadDatabase(db) >= 1);
        assertEquals(Optional.of("Ñandú"), Vellicor.blockData("ñ", 0, 0, 0));
        Vellicor.removeBlock("ñ", 0, 0, 0);
        assertTrue(Vellicor.saveDatabase(db) >= 1);
        assertEquals(0, Vellicor.loadDatabase(db));
    }

    @Test
    void saveWithoutTheTableFails() throws IOException {
        // Only load creates the table; a save into a new file is refused.
        Path fresh = dir.resolve("fresh.db");
        Vellicor.putBlock("sin_tabla", 1, 1, 1, "vorn:x", null);
        assertThrows(IOException.class, () -> Vellicor.saveDatabase(fresh));
        Vellicor.loadDatabase(fresh);
        assertTrue(Vellicor.saveDatabase(fresh) >= 1);
    }

    @Test
    void failuresThrowNamingOperationAndPath() throws IOException {
        Path missing = dir.resolve("no-such-dir").resolve("x.db");
        Vellicor.putBlock("fallo", 1, 1, 1, "vorn:x", null);
        IOException save = assertThrows(IOException.class, () -> Vellicor.saveDatabase(missing));
        assertEquals("save '" + missing + "' failed", save.getMessage());
        assertTrue(Vellicor.dirtyBlockCount() >= 1, "a failed save keeps its marks");

        Path garbage = dir.resolve("garbage.db");
        Files.writeString(garbage, "this is not an SQLite database, just text long enough to be read".repeat(20));
        IOException load = assertThrows(IOException.class, () -> Vellicor.loadDatabase(garbage));
        assertEquals("load '" + garbage + "' failed", load.getMessage());
        Vellicor.removeBlock("fallo", 1, 1, 1);
        Vellicor.loadDatabase(dir.resolve("flush.db"));
        Vellicor.saveDatabase(dir.resolve("flush.db"));
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "'' | 0",
        "1 2 3 | 6",
        "2147483647 1 | 2147483647",
        "2147483647 1 -1 | 2147483646",
        "-2147483648 -1 | -2147483648",
        "-2147483648 -1 5 | -2147483643",
    })
    void saturatingSum(String values, int expected) {
        int[] array = values.isBlank() ? new int[0]
                : java.util.Arrays.stream(values.trim().split(" ")).mapToInt(Integer::parseInt).toArray();
        assertEquals(expected, Vellicor.sumSaturating(array));
    }

    @Test
    void saturatingSumOfLargeArraysAndNull() {
        int[] big = new int[100_000];
        java.util.Arrays.fill(big, 30_000);
        assertEquals(Integer.MAX_VALUE, Vellicor.sumSaturating(big));
        big[0] = -5;
        java.util.Arrays.fill(big, 1, big.length, 1);
        assertEquals(99_994, Vellicor.sumSaturating(big));
        assertEquals(0, Vellicor.sumSaturating((int[]) null));
    }

    @Test
    void tickCycleCountsAndAdvances() {
        TickResult first = Vellicor.executeTickCycle();
        TickResult second = Vellicor.executeTickCycle();
        assertEquals(first.tickIndex() + 1, second.tickIndex());
        assertEquals(Vellicor.totalBlockCount(), second.machinesTicked());
        if (Vellicor.energyNodeCount() == 0) {
            assertEquals(0, Vellicor.lastGeneratedEnergy());
            assertEquals(0, Vellicor.lastUnmetDemand());
            assertEquals(0, Vellicor.lastWastedEnergy());
        }
    }

    @Test
    void energyNodesAndTheirReport() {
        int x = 7_000_001;
        long nodes = Vellicor.energyNodeCount();
        assertFalse(Vellicor.setGenerator(x, 0, 0, 100));
        assertTrue(Vellicor.setGenerator(x, 0, 0, 120)); // replaces
        assertFalse(Vellicor.setCapacitor(x, 1, 0, 1000, 250));
        assertFalse(Vellicor.setConsumer(x, 2, 0, 70));
        assertEquals(nodes + 3, Vellicor.energyNodeCount());
        assertEquals(Optional.of(new EnergyNode(EnergyNodeKind.GENERATOR, 120, 0)), Vellicor.energyNode(x, 0, 0));
        assertEquals(Optional.of(new EnergyNode(EnergyNodeKind.CAPACITOR, 1000, 250)), Vellicor.energyNode(x, 1, 0));
        assertEquals(Optional.of(new EnergyNode(EnergyNodeKind.CONSUMER, 70, 0)), Vellicor.energyNode(x, 2, 0));
        assertEquals(Optional.empty(), Vellicor.energyNode(x, 3, 0));

        Vellicor.executeTickCycle();
        EnergyReport report = Vellicor.lastEnergyReport();
        if (nodes == 0) {
            assertEquals(120, report.generatedEnergy());
            assertEquals(70, report.totalDemand());
            assertEquals(0, report.unmetDemand());
        }
        assertEquals(report.generatedEnergy(), Vellicor.lastGeneratedEnergy());
        assertEquals(report.unmetDemand(), Vellicor.lastUnmetDemand());
        assertEquals(report.wastedEnergy(), Vellicor.lastWastedEnergy());

        assertTrue(Vellicor.removeEnergyNode(x, 0, 0));
        assertFalse(Vellicor.removeEnergyNode(x, 0, 0));
        assertTrue(Vellicor.removeEnergyNode(x, 1, 0));
        assertTrue(Vellicor.removeEnergyNode(x, 2, 0));
        assertEquals(nodes, Vellicor.energyNodeCount());
    }

    @Test
    void unsignedAmountsSurviveTheCrossing() {
        long max = -1L; // 2^64 - 1
        Vellicor.setCapacitor(7_000_002, 0, 0, max, max - 1);
        assertEquals(Optional.of(new EnergyNode(EnergyNodeKind.CAPACITOR, max, max - 1)),
                Vellicor.energyNode(7_000_002, 0, 0));
        assertTrue(Vellicor.removeEnergyNode(7_000_002, 0, 0));
    }
}
