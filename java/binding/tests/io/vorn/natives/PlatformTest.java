package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The jar's folder and file names for each platform the jar may carry. */
class PlatformTest {
    @ParameterizedTest
    @CsvSource({
        "linux,   x86_64,  glibc,  linux-x86_64,        libvorn_natives_jni.so,    libvellicor_ffi.so",
        "linux,   aarch64, glibc,  linux-aarch64,       libvorn_natives_jni.so,    libvellicor_ffi.so",
        "linux,   x86_64,  musl,   linux-x86_64-musl,   libvorn_natives_jni.so,    libvellicor_ffi.so",
        "linux,   aarch64, musl,   linux-aarch64-musl,  libvorn_natives_jni.so,    libvellicor_ffi.so",
        "windows, x86_64,  msvcrt, windows-x86_64,      vorn_natives_jni.dll,      vellicor_ffi.dll",
        "macos,   x86_64,  system, macos-x86_64,        libvorn_natives_jni.dylib, libvellicor_ffi.dylib",
        "macos,   aarch64, system, macos-aarch64,       libvorn_natives_jni.dylib, libvellicor_ffi.dylib",
    })
    void foldersAndFileNames(String os, String cpu, String libc, String folder, String glue, String vellicor) {
        Platform p = new Platform(os, cpu, libc, os, cpu);
        assertEquals(folder, p.folder());
        assertEquals(glue, p.fileName(NativeLibraries.GLUE_BASE_NAME));
        assertEquals(vellicor, p.fileName(NativeLibraries.Library.VELLICOR.baseName));
    }

    @Test
    void thisMachineIsTheBuildsPlatform() {
        // The suites run where the jar's own natives were built: glibc Linux.
        String arch = System.getProperty("os.arch").equals("amd64") ? "x86_64" : System.getProperty("os.arch");
        assertEquals("linux-" + arch, NativeLibraries.platform());
        assertEquals("glibc", Platform.current().libc());
    }
}
