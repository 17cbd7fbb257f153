package io.vorn.natives;

/**
 * The JNI glue's own methods, registered by its JNI_OnLoad on this class (by
 * its name as loaded, so a relocated copy binds too).
 */
final class NativeGlue {
    private NativeGlue() {}

    /** The build of the declarations the glue was generated from; see {@link GeneratedBuild#ID}. */
    static native String buildId();

    /**
     * Opens both libraries locally, once per process, and resolves every
     * export. Paths are file names as the file system takes them, without a
     * terminating NUL. Returns null on success, else why not.
     */
    static native String open(byte[] vellicorPath, byte[] quorvanePath);

    /** The file a library was loaded from (0 vellicor, 1 quorvane, 2 the glue), or null. */
    static native byte[] loadedFrom(int which);
}
