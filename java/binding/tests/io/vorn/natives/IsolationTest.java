package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;

/**
 * The libraries are opened locally: once the binding has loaded and used
 * them, neither their exports nor the SQLite they bring are visible to other
 * libraries of the process through the global symbol scope.
 */
class IsolationTest {
    @Test
    void noExportNorSqliteIsGloballyVisible() {
        String probe = System.getProperty("test.global.symbol.probe");
        Assumptions.assumeTrue(probe != null, "no probe library built (no JDK headers)");
        System.load(probe);
        Vellicor.putBlock("aislado", 0, 0, 0, "vorn:i", null);
        Quorvane.blockedWord("hola");
        Vellicor.removeBlock("aislado", 0, 0, 0);
        assertTrue(GlobalSymbolProbe.visibleGlobally("malloc"), "the probe sees the global scope");
        for (String name : List.of("vellicor_put_block", "vellicor_free_string", "quorvane_chat_filter_inspect",
                "quorvane_free_string", "sqlite3_open_v2", "sqlite3_libversion")) {
            assertFalse(GlobalSymbolProbe.visibleGlobally(name), name + " is globally visible");
        }
    }
}
