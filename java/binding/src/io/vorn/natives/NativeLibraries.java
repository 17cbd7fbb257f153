package io.vorn.natives;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.Optional;

/**
 * Finds and loads the native libraries: the two engines and the small JNI
 * glue through which every call crosses. No third-party jar is needed.
 *
 * <p>Where the two engine libraries come from, first match wins:
 * <ol>
 * <li>the system property {@code vellicor.library.path} /
 *     {@code quorvane.library.path}, then the environment variable
 *     {@code VELLICOR_LIBRARY_PATH} / {@code QUORVANE_LIBRARY_PATH}: the
 *     library file itself, or a directory holding it;</li>
 * <li>the system property {@code vorn.library.dir}, then the environment
 *     variable {@code VORN_LIBRARY_DIR}: one directory holding both;</li>
 * <li>the jar's {@code natives/<platform>/} (see {@link #platform()}).</li>
 * </ol>
 * The glue always comes from the jar. What comes from the jar is copied to
 * {@code vorn-natives-<hash of the files>} under the directory named by the
 * system property {@code vorn.natives.dir} or the environment variable
 * {@code VORN_NATIVES_DIR} (only there, when set), else under
 * {@code java.io.tmpdir}, else (when that fails or cannot be loaded from,
 * such as a {@code noexec} /tmp) under {@code $XDG_CACHE_HOME} or
 * {@code ~/.cache}. Every directory on the way must belong to the user or to
 * root and be writable by no one else unless sticky; the copy is reused while
 * its content is the same, and copies of other builds unused for an hour are
 * removed.
 *
 * <p>The libraries are opened once per process, locally (their symbols stay
 * out of the global scope) and for good: every copy of this binding in the
 * JVM (plugins that each shade it, under their own class loaders, reloaded
 * any number of times) shares them and their state. Setting
 * {@code -Dvorn.natives.debug=true} prints where each file was loaded from.
 * On Java 22 and newer, start the JVM with
 * {@code --enable-native-access=ALL-UNNAMED} to allow the native access
 * without a warning.
 */
public final class NativeLibraries {
    private NativeLibraries() {}

    static final String DIR_PROPERTY = "vorn.library.dir";
    static final String DIR_ENVIRONMENT = "VORN_LIBRARY_DIR";
    static final String NATIVES_DIR_PROPERTY = "vorn.natives.dir";
    static final String NATIVES_DIR_ENVIRONMENT = "VORN_NATIVES_DIR";
    static final String DEBUG_PROPERTY = "vorn.natives.debug";
    /** How the glue learns the binding's package (see glue_onload.cpp). */
    private static final String GLUE_PACKAGE_PROPERTY = "vorn.natives.glue.bind";
    /**
     * One lock for every copy of the binding in the JVM: a string literal is
     * the same object in every class loader.
     */
    private static final Object GLUE_LOCK = "vorn natives glue lock";

    /** One of the two engine libraries: its base name and where its path may be set. */
    enum Library {
        VELLICOR("vellicor_ffi", "vellicor.library.path", "VELLICOR_LIBRARY_PATH"),
        QUORVANE("quorvane_ffi", "quorvane.library.path", "QUORVANE_LIBRARY_PATH");

        final String baseName;
        final String property;
        final String environment;

        Library(String baseName, String property, String environment) {
            this.baseName = baseName;
            this.property = property;
            this.environment = environment;
        }
    }

    static final String GLUE_BASE_NAME = "vorn_natives_jni";

    /** The outcome of loading, once per class loader of this class. */
    record Loaded(Path vellicor, Path quorvane, Path glue) {}

    private static final class Holder {
        static final Loaded LOADED;
        static final UnsatisfiedLinkError FAILURE;
        static final boolean READY;

        static {
            Loaded loaded = null;
            UnsatisfiedLinkError failure = null;
            try {
                loaded = load();
            } catch (UnsatisfiedLinkError e) {
                failure = e;
            } catch (RuntimeException e) {
                failure = failure("cannot load the native libraries: " + e, e);
            }
            LOADED = loaded;
            FAILURE = failure;
            READY = loaded != null;
        }
    }

    /**
     * Loads the natives if needed. Cheap once loaded: the check folds to a
     * constant in compiled code.
     *
     * @throws UnsatisfiedLinkError when they cannot be loaded, with the reason
     */
    static void ensureLoaded() {
        if (!Holder.READY) {
            throw rethrown();
        }
    }

    private static UnsatisfiedLinkError rethrown() {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(Holder.FAILURE.getMessage());
        error.initCause(Holder.FAILURE);
        return error;
    }

    /** True when the native libraries are loaded (loading them now if needed). */
    public static boolean isAvailable() {
        return Holder.READY;
    }

    /** Why the native libraries cannot be loaded; empty when they are loaded. */
    public static Optional<String> unavailableReason() {
        return Holder.READY ? Optional.empty() : Optional.of(Holder.FAILURE.getMessage());
    }

    /** Path of the loaded libvellicor_ffi, loading it if needed. */
    public static Path vellicorLibrary() {
        ensureLoaded();
        return Holder.LOADED.vellicor();
    }

    /** Path of the loaded libquorvane_ffi, loading it if needed. */
    public static Path quorvaneLibrary() {
        ensureLoaded();
        return Holder.LOADED.quorvane();
    }

    /** Path of the JNI glue as extracted from the jar, loading it if needed. */
    public static Path glueLibrary() {
        ensureLoaded();
        return Holder.LOADED.glue();
    }

    /** The call layer: always "jni" (no JNA or foreign-function back-end). */
    public static String backend() {
        return "jni";
    }

    /**
     * This machine's folder of natives in the jar: {@code linux-x86_64},
     * {@code linux-aarch64}, {@code linux-x86_64-musl},
     * {@code linux-aarch64-musl}, {@code windows-x86_64},
     * {@code macos-x86_64} or {@code macos-aarch64}.
     */
    public static String platform() {
        return Platform.current().folder();
    }

    /** The build of the Java classes, which the natives must match. */
    public static String buildId() {
        return GeneratedBuild.ID;
    }

    // ---- loading ---------------------------------------------------------------------------

    private static Loaded load() {
        Platform platform = Platform.current();
        String folder = "natives/" + platform.folder() + "/";
        String glueName = platform.fileName(GLUE_BASE_NAME);
        byte[] glue = readResource(folder + glueName);
        if (glue == null) {
            throw new UnsatisfiedLinkError("this jar has no natives for this machine (" + platform.describe()
                    + "): " + folder + glueName + " is missing");
        }
        Path vellicorExplicit = explicitPath(Library.VELLICOR, platform);
        Path quorvaneExplicit = explicitPath(Library.QUORVANE, platform);
        byte[] vellicor = vellicorExplicit != null ? null : required(folder, Library.VELLICOR, platform);
        byte[] quorvane = quorvaneExplicit != null ? null : required(folder, Library.QUORVANE, platform);
        String hash = hash(glue, vellicor, quorvane);

        List<String> attempts = new ArrayList<>();
        Throwable first = null;
        for (Path base : extractionBases()) {
            Path dir;
            Path glueFile;
            Path vellicorFile = vellicorExplicit;
            Path quorvaneFile = quorvaneExplicit;
            try {
                dir = Extraction.directory(base, hash);
                glueFile = Extraction.write(dir, glueName, glue);
                if (vellicor != null) {
                    vellicorFile = Extraction.write(dir, platform.fileName(Library.VELLICOR.baseName), vellicor);
                }
                if (quorvane != null) {
                    quorvaneFile = Extraction.write(dir, platform.fileName(Library.QUORVANE.baseName), quorvane);
                }
            } catch (IOException | RuntimeException e) {
                attempts.add("copy to " + base + ": " + e);
                first = first == null ? e : first;
                continue;
            }
            try {
                loadGlue(glueFile);
            } catch (UnsatisfiedLinkError e) {
                attempts.add("load " + glueFile + ": " + e.getMessage());
                first = first == null ? e : first;
                continue;
            }
            String error = NativeGlue.open(FileNames.of(vellicorFile), FileNames.of(quorvaneFile));
            if (error != null) {
                if (vellicor == null || quorvane == null) {
                    throw new UnsatisfiedLinkError(error); // a path set explicitly is used as it is
                }
                attempts.add(error);
                first = first == null ? new UnsatisfiedLinkError(error) : first;
                continue;
            }
            Extraction.removeStale(dir);
            Loaded loaded = new Loaded(vellicorFile, quorvaneFile, glueFile);
            if (Boolean.getBoolean(DEBUG_PROPERTY)) {
                report(loaded);
            }
            return loaded;
        }
        throw failure("cannot load the native libraries from the jar (" + String.join("; ", attempts) + ")", first);
    }

    private static byte[] required(String folder, Library library, Platform platform) {
        String name = folder + platform.fileName(library.baseName);
        byte[] content = readResource(name);
        if (content == null) {
            throw new UnsatisfiedLinkError("this jar has no " + name + " (" + platform.describe() + "); set "
                    + library.property + " or " + library.environment + " to the library's path");
        }
        return content;
    }

    /**
     * Loads the glue under a name of this class loader's own, with the
     * binding's package handed to its JNI_OnLoad, and checks that it is of
     * the build of these classes.
     */
    private static void loadGlue(Path glue) {
        Path name;
        try {
            name = Extraction.loaderName(glue);
        } catch (IOException e) {
            throw failure("cannot name the glue for this class loader: " + e, e);
        }
        try {
            synchronized (GLUE_LOCK) {
                String previous = System.getProperty(GLUE_PACKAGE_PROPERTY);
                System.setProperty(GLUE_PACKAGE_PROPERTY, NativeLibraries.class.getPackageName());
                try {
                    System.load(name.toString());
                } catch (UnsatisfiedLinkError e) {
                    // Also what a JNI_OnLoad that could not bind the classes gives.
                    throw failure("cannot load the JNI glue " + glue + " for the classes of "
                            + NativeLibraries.class.getPackageName() + ": " + e.getMessage(), e);
                } finally {
                    if (previous == null) {
                        System.clearProperty(GLUE_PACKAGE_PROPERTY);
                    } else {
                        System.setProperty(GLUE_PACKAGE_PROPERTY, previous);
                    }
                }
            }
        } finally {
            try {
                Files.deleteIfExists(name); // the loaded mapping stays; Windows keeps the file until exit
            } catch (IOException e) {
                // Removed with the stale copies later.
            }
        }
        String nativeBuild;
        try {
            nativeBuild = NativeGlue.buildId();
        } catch (UnsatisfiedLinkError e) {
            throw failure("the JNI glue " + glue + " did not bind the classes of " + NativeLibraries.class.getPackageName(), e);
        }
        if (!GeneratedBuild.ID.equals(nativeBuild)) {
            throw new UnsatisfiedLinkError("the JNI glue " + glue + " is of build " + nativeBuild
                    + ", these classes of build " + GeneratedBuild.ID + ": the jar mixes two builds");
        }
    }

    private static void report(Loaded loaded) {
        String[] names = {"libvellicor_ffi", "libquorvane_ffi", "JNI glue"};
        Path[] requested = {loaded.vellicor(), loaded.quorvane(), loaded.glue()};
        Charset jnu = jnuCharset();
        for (int i = 0; i < names.length; i++) {
            byte[] from = NativeGlue.loadedFrom(i);
            System.err.println("[vorn-natives] " + names[i] + " loaded from "
                    + (from == null ? "(unknown)" : new String(from, jnu)) + " (asked for " + requested[i] + ")");
        }
        System.err.println("[vorn-natives] build " + GeneratedBuild.ID + ", platform " + platform()
                + ", classes of " + NativeLibraries.class.getName());
    }

    private static Charset jnuCharset() {
        try {
            return Charset.forName(System.getProperty("sun.jnu.encoding", "UTF-8"));
        } catch (RuntimeException e) {
            return Charset.defaultCharset();
        }
    }

    static UnsatisfiedLinkError failure(String message, Throwable cause) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(cause);
        return error;
    }

    /** The path set by property or environment, the library file inside it if it is a directory. */
    static Path explicitPath(Library library, Platform platform) {
        String value = firstNonEmpty(System.getProperty(library.property), System.getenv(library.environment));
        String fileName = platform.fileName(library.baseName);
        if (value == null) {
            String dir = firstNonEmpty(System.getProperty(DIR_PROPERTY), System.getenv(DIR_ENVIRONMENT));
            return dir == null ? null : Path.of(dir, fileName).toAbsolutePath();
        }
        Path path = Path.of(value).toAbsolutePath();
        return Files.isDirectory(path) ? path.resolve(fileName) : path;
    }

    private static String firstNonEmpty(String a, String b) {
        if (a != null && !a.isEmpty()) {
            return a;
        }
        return b != null && !b.isEmpty() ? b : null;
    }

    private static byte[] readResource(String name) {
        try (InputStream in = NativeLibraries.class.getClassLoader().getResourceAsStream(name)) {
            return in == null ? null : in.readAllBytes();
        } catch (IOException e) {
            throw failure("cannot read " + name + " from the jar: " + e, e);
        }
    }

    private static String hash(byte[]... contents) {
        try {
            MessageDigest digest = MessageDigest.getInstance("SHA-256");
            for (byte[] content : contents) {
                if (content != null) {
                    digest.update(MessageDigest.getInstance("SHA-256").digest(content));
                }
            }
            return HexFormat.of().formatHex(digest.digest(), 0, 16);
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    /** The configured directory alone, else the temporary directory, then the user's cache directory. */
    static List<Path> extractionBases() {
        String configured = firstNonEmpty(System.getProperty(NATIVES_DIR_PROPERTY),
                System.getenv(NATIVES_DIR_ENVIRONMENT));
        if (configured != null) {
            return List.of(Path.of(configured).toAbsolutePath());
        }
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
}
