package org.example.plugin;

import io.vorn.natives.Quorvane;
import io.vorn.natives.Vellicor;
import java.util.Optional;

/**
 * What a plugin does with the binding it shades: one call into each library.
 * After shading, the imports above name the relocated copy.
 */
public final class ExamplePlugin {
    private ExamplePlugin() {}

    public static void main(String[] args) {
        Vellicor.putBlock("plugin", 1, 2, 3, "vorn:cable", "{}");
        boolean stored = Vellicor.blockId("plugin", 1, 2, 3).equals(Optional.of("vorn:cable"));
        boolean filtered = Quorvane.blockedWord("no XRAY here").equals(Optional.of("xray"));
        System.out.println("binding package=" + Vellicor.class.getPackageName());
        System.out.println("calls=" + (stored && filtered ? "ok" : "wrong"));
    }
}
