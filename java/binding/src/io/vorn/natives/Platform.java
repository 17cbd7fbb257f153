package io.vorn.natives;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Locale;

/**
 * This machine as the jar's native folders name it:
 * {@code natives/<os>-<cpu>[-musl]/}, and the file names of the three native
 * libraries there.
 */
record Platform(String os, String cpu, String libc, String osName, String osArch) {

    private static final Platform CURRENT = detect();

    static Platform current() {
        return CURRENT;
    }

    private static Platform detect() {
        String osName = System.getProperty("os.name", "");
        String osArch = System.getProperty("os.arch", "");
        String lower = osName.toLowerCase(Locale.ROOT);
        String os = lower.startsWith("linux") ? "linux"
                : lower.startsWith("windows") ? "windows"
                : lower.startsWith("mac") || lower.startsWith("darwin") ? "macos"
                : lower.replaceAll("[^a-z0-9]", "");
        String cpu = switch (osArch.toLowerCase(Locale.ROOT)) {
            case "amd64", "x86_64", "x64", "x86-64" -> "x86_64";
            case "aarch64", "arm64" -> "aarch64";
            default -> osArch.toLowerCase(Locale.ROOT);
        };
        String libc = os.equals("linux") ? linuxLibc() : os.equals("windows") ? "msvcrt" : "system";
        return new Platform(os, cpu, libc, osName, osArch);
    }

    /** musl when the process maps musl's loader (as an Alpine JVM does), else glibc. */
    private static String linuxLibc() {
        try {
            String maps = Files.readString(Path.of("/proc/self/maps"), java.nio.charset.StandardCharsets.ISO_8859_1);
            return maps.contains("/ld-musl-") || maps.contains("libc.musl-") ? "musl" : "glibc";
        } catch (IOException | RuntimeException e) {
            return Files.exists(Path.of("/lib/ld-musl-" + System.getProperty("os.arch", "") + ".so.1"))
                    ? "musl" : "glibc";
        }
    }

    /** The jar's folder for this machine, e.g. linux-x86_64 or linux-aarch64-musl. */
    String folder() {
        return os + "-" + cpu + (libc.equals("musl") ? "-musl" : "");
    }

    /** The file name of a library called base here: libbase.so, base.dll or libbase.dylib. */
    String fileName(String base) {
        return switch (os) {
            case "windows" -> base + ".dll";
            case "macos" -> "lib" + base + ".dylib";
            default -> "lib" + base + ".so";
        };
    }

    boolean isWindows() {
        return os.equals("windows");
    }

    /** For messages: what was looked for, in the user's terms. */
    String describe() {
        return "OS " + osName + ", CPU " + osArch + " (" + cpu + "), C library " + libc;
    }
}
