package io.vorn.natives;

import java.util.Optional;

/**
 * Run in a child JVM by the loader tests: loads the libraries the way the
 * child's settings say, makes one call into each and prints what it found.
 */
public final class LoaderProbe {
    private LoaderProbe() {}

    public static void main(String[] args) {
        if (!NativeLibraries.isAvailable()) {
            System.out.println("error=" + NativeLibraries.unavailableReason().orElse("?"));
            return;
        }
        Vellicor.putBlock("sonda", 1, 2, 3, "vorn:sonda", "Ñandú");
        boolean vellicorWorks = Vellicor.blockData("sonda", 1, 2, 3).equals(Optional.of("Ñandú"));
        boolean quorvaneWorks = Quorvane.blockedWord("PÜTA XRAY").equals(Optional.of("xray"));
        System.out.println("vellicor=" + NativeLibraries.vellicorLibrary());
        System.out.println("quorvane=" + NativeLibraries.quorvaneLibrary());
        System.out.println("glue=" + NativeLibraries.glueLibrary());
        System.out.println("calls=" + (vellicorWorks && quorvaneWorks ? "ok" : "wrong"));
    }
}
