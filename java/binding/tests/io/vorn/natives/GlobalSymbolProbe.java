package io.vorn.natives;

/** The test-only JNI library that asks the process's global symbol scope for a name. */
final class GlobalSymbolProbe {
    private GlobalSymbolProbe() {}

    static native boolean visibleGlobally(String name);
}
