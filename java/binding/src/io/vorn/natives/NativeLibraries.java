package io.vorn.natives;

import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.List;
import java.util.Locale;

/**
 * Finds and loads the two native libraries, and tells which back-end calls
 * them.
 *
 * <p>Where a library comes from, first match wins:
 * <ol>
 * <li>the system property {@code vellicor.library.path} /
 *     {@code quorvane.library.path}, then the environment variable
 *     {@code VELLICOR_LIBRARY_PATH} / {@code QUORVANE_LIBRARY_PATH}: the
 *     library file itself, or a directory holding it;</li>
 * <li>the system property {@code vorn.library.dir}, then the environment
 *     variable {@code VORN_LIBRARY_DIR}: one directory holding both;</li>
 * <li>the jar: {@code natives/linux-x86_64/} or {@code natives/linux-aarch64/}
 *     is copied to a private directory named by the file's SHA-256 under
 *     {@code java.io.tmpdir}, or, when that fails or the copy cannot be loaded
 *     (a temporary directory mounted noexec), under {@code $XDG_CACHE_HOME}
 *     (default {@code ~/.cache}).</li>
 * </ol>
 * A path that was set explicitly is used as it is, with no fallback.
 *
 * <p>Each library is opened with dlopen, so any number of copies of this
 * binding in one JVM (plugins that each shade it, under their own class
 * loaders) share one loaded library and its state.
 *
 * <p>The back-end is the foreign function API on Java 22 and newer (when the
 * jar was built with a JDK 22 or newer), JNA (which must then be on the class
 * path) otherwise. The system property {@code vorn.natives.backend} =
 * {@code jna} or {@code ffm} forces one. On Java 22 and newer, start the JVM
 * with {@code --enable-native-access=ALL-UNNAMED} (or the module of the
 * binding) to allow native access without a warning.
 */
public final class NativeLibraries {
    private NativeLibraries() {}

    /** One of the two libraries: its file name and where its path may be set. */
    enum Library {
        VELLICOR("libvellicor_ffi.so", "vellicor.library.path", "VELLICOR_LIBRARY_PATH"),
        QUORVANE("libquorvane_ffi.so", "quorvane.library.path", "QUORVANE_LIBRARY_PATH");

        final String fileName;
        final String property;
        final String environment;

        Library(String fileName, String property, String environment) {
            this.fileName = fileName;
            this.property = property;
            this.environment = environment;
        }
    }

    /** Opens a library file; throws when the file cannot be loaded. */
    interface Opener<T> {
        T open(Path file) throws Exception;
    }

    /** A library opened from one path. */
    record Loaded<T>(T calls, Path path) {}

    static final String DIR_PROPERTY = "vorn.library.dir";
    static final String DIR_ENVIRONMENT = "VORN_LIBRARY_DIR";
    static final String BACKEND_PROPERTY = "vorn.natives.backend";

    /** Path of the loaded libvellicor_ffi, loading it if needed. */
    public static Path vellicorLibrary() {
        return Vellicor.loaded().path();
    }

    /** Path of the loaded libquorvane_ffi, loading it if needed. */
    public static Path quorvaneLibrary() {
        return Quorvane.loaded().path();
    }

    /** The back-end in use: "ffm" (java.lang.foreign) or "jna". */
    public static String backend() {
        String forced = System.getProperty(BACKEND_PROPERTY, "").trim().toLowerCase(Locale.ROOT);
        if (forced.equals("jna") || forced.equals("ffm")) {
            return forced;
        }
        if (!forced.isEmpty()) {
            throw new IllegalArgumentException(BACKEND_PROPERTY + " must be jna or ffm, not '" + forced + "'");
        }
        return Runtime.version().feature() >= 22 && hasForeignFunctionClasses() ? "ffm" : "jna";
    }

    /** False for a jar built without a JDK 22 or newer: it carries the JNA back-end only. */
    private static boolean hasForeignFunctionClasses() {
        try {
            Class.forName(NativeLibraries.class.getPackageName() + ".FfmQuorvane", false,
                    NativeLibraries.class.getClassLoader());
            return true;
        } catch (ClassNotFoundException | LinkageError e) {
            return false;
        }
    }

    /** Opens the library with the back-end's class named prefix + "Vellicor" or "Quorvane". */
    static <T> Loaded<T> load(Library library, Class<T> type) {
        String backend;
        try {
            backend = backend();
        } catch (IllegalArgumentException e) {
            throw failure(e.getMessage(), e);
        }
        ClassLoader loader = NativeLibraries.class.getClassLoader();
        Class<?> impl;
        try {
            if (backend.equals("jna")) {
                Class.forName("com.sun.jna.Native", false, loader);
            }
            impl = Class.forName(NativeLibraries.class.getPackageName() + "."
                    + (backend.equals("ffm") ? "Ffm" : "Jna")
                    + (library == Library.VELLICOR ? "Vellicor" : "Quorvane"), true, loader);
        } catch (ClassNotFoundException | LinkageError e) {
            throw failure(backend.equals("ffm")
                    ? "the foreign function back-end needs Java 22 or newer and a jar built with a JDK 22 or newer"
                    : "the JNA back-end needs JNA (jna.jar) on the class path", e);
        }
        return load(library, file -> type.cast(construct(impl, file)));
    }

    private static Object construct(Class<?> impl, Path file) throws Exception {
        try {
            return impl.getDeclaredConstructor(Path.class).newInstance(file);
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof Exception ex) {
                throw ex;
            }
            if (cause instanceof Error err) {
                throw err;
            }
            throw e;
        }
    }

    static <T> Loaded<T> load(Library library, Opener<T> opener) {
        Path explicit = explicitPath(library);
        if (explicit != null) {
            try {
                return new Loaded<>(opener.open(explicit), explicit);
            } catch (Exception | LinkageError e) {
                throw failure("cannot load " + explicit + ": " + e.getMessage(), e);
            }
        }
        String resource = "natives/" + platform() + "/" + library.fileName;
        byte[] content = readResource(resource);
        if (content == null) {
            throw new UnsatisfiedLinkError("this jar has no " + resource + "; set " + library.property
                    + " or " + library.environment + " to the library's path");
        }
        String hash = sha256(content);
        List<String> attempts = new ArrayList<>();
        Throwable first = null;
        for (Path base : extractionBases()) {
            Path file;
            try {
                file = extract(content, base.resolve("vorn-natives-" + hash), library.fileName);
            } catch (IOException | RuntimeException e) {
                attempts.add("copy to " + base + ": " + e);
                first = first == null ? e : first;
                continue;
            }
            try {
                return new Loaded<>(opener.open(file), file);
            } catch (Exception | LinkageError e) {
                attempts.add("load " + file + ": " + e.getMessage());
                first = first == null ? e : first;
            }
        }
        throw failure("cannot load " + library.fileName + " from the jar (" + String.join("; ", attempts) + ")",
                first);
    }

    private static UnsatisfiedLinkError failure(String message, Throwable cause) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(cause);
        return error;
    }

    /** The path set by property or environment, the library file inside it if it is a directory. */
    static Path explicitPath(Library library) {
        String value = firstNonEmpty(System.getProperty(library.property), System.getenv(library.environment));
        if (value == null) {
            String dir = firstNonEmpty(System.getProperty(DIR_PROPERTY), System.getenv(DIR_ENVIRONMENT));
            return dir == null ? null : Path.of(dir, library.fileName).toAbsolutePath();
        }
        Path path = Path.of(value).toAbsolutePath();
        return Files.isDirectory(path) ? path.resolve(library.fileName) : path;
    }

    private static String firstNonEmpty(String a, String b) {
        if (a != null && !a.isEmpty()) {
            return a;
        }
        return b != null && !b.isEmpty() ? b : null;
    }

    /** The jar's folder for this machine: linux-x86_64 or linux-aarch64. */
    static String platform() {
        String os = System.getProperty("os.name", "").toLowerCase(Locale.ROOT);
        String arch = System.getProperty("os.arch", "").toLowerCase(Locale.ROOT);
        String cpu = switch (arch) {
            case "amd64", "x86_64", "x64" -> "x86_64";
            case "aarch64", "arm64" -> "aarch64";
            default -> arch;
        };
        return (os.startsWith("linux") ? "linux" : os.replace(' ', '_')) + "-" + cpu;
    }

    private static byte[] readResource(String name) {
        try (InputStream in = NativeLibraries.class.getClassLoader().getResourceAsStream(name)) {
            return in == null ? null : in.readAllBytes();
        } catch (IOException e) {
            throw failure("cannot read " + name + " from the jar: " + e, e);
        }
    }

    private static String sha256(byte[] content) {
        try {
            byte[] digest = MessageDigest.getInstance("SHA-256").digest(content);
            return HexFormat.of().formatHex(digest, 0, 16);
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    /** The temporary directory first, then the user's cache directory. */
    static List<Path> extractionBases() {
        List<Path> bases = new ArrayList<>();
        String tmp = System.getProperty("java.io.tmpdir");
        if (tmp != null && !tmp.isEmpty()) {
            bases.add(Path.of(tmp).toAbsolutePath());
        }
        String cache = System.getenv("XDG_CACHE_HOME");
        if (cache != null && !cache.isEmpty() && Path.of(cache).isAbsolute()) {
            bases.add(Path.of(cache));
        } else {
            String home = System.getProperty("user.home");
            if (home != null && !home.isEmpty()) {
                bases.add(Path.of(home, ".cache").toAbsolutePath());
            }
        }
        return bases;
    }

    /**
     * Copies content to dir/fileName unless an identical file is already
     * there. The directory is created private (rwx------) and must belong to
     * this user and be writable by no one else, so that no other user can
     * swap the file between its check and its loading. The file is written
     * under a temporary name and renamed into place, so concurrent
     * extractions (other class loaders, other JVMs) never see half a file.
     */
    static Path extract(byte[] content, Path dir, String fileName) throws IOException {
        Files.createDirectories(dir.getParent());
        try {
            Files.createDirectory(dir, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        } catch (FileAlreadyExistsException e) {
            // Made earlier, by this or another JVM of the same user: checked below.
        }
        checkPrivate(dir);
        Path file = dir.resolve(fileName);
        if (Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)
                && Files.size(file) == content.length
                && Arrays.equals(Files.readAllBytes(file), content)) {
            return file;
        }
        Path part = Files.createTempFile(dir, fileName, ".part");
        try {
            Files.write(part, content);
            Files.move(part, file, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
        } finally {
            Files.deleteIfExists(part);
        }
        return file;
    }

    private static void checkPrivate(Path dir) throws IOException {
        if (!Files.isDirectory(dir, LinkOption.NOFOLLOW_LINKS)) {
            throw new IOException(dir + " is not a directory");
        }
        int owner = (Integer) Files.getAttribute(dir, "unix:uid", LinkOption.NOFOLLOW_LINKS);
        int mode = (Integer) Files.getAttribute(dir, "unix:mode", LinkOption.NOFOLLOW_LINKS);
        int self = (Integer) Files.getAttribute(Path.of("/proc/self"), "unix:uid");
        if (owner != self || (mode & 0022) != 0) {
            throw new AccessDeniedException(dir.toString(), null,
                    "belongs to another user or is writable by others");
        }
    }
}
