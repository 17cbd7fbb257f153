package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.ref.WeakReference;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Where the natives come from, how they are checked, and loading them from several class loaders. */
class LoaderTest {
    @TempDir
    Path dir;

    private static final Path VELLICOR_LIB = Path.of(System.getProperty("test.vellicor.lib"));
    private static final Path QUORVANE_LIB = Path.of(System.getProperty("test.quorvane.lib"));
    private static final Path GLUE_LIB = Path.of(System.getProperty("test.glue.lib"));

    @Test
    void theSuiteRunsWithTheDefaultCharsetItWasStartedWith() {
        // LANG=C (US-ASCII) or a Latin-1 locale: any reliance on the default
        // charset would break the non-ASCII round trips of the suites.
        assertEquals(System.getProperty("test.expected.charset"), Charset.defaultCharset().name());
    }

    @Test
    void loadedWithTheGlueOfThisBuild() {
        assertTrue(NativeLibraries.isAvailable());
        assertEquals(Optional.empty(), NativeLibraries.unavailableReason());
        assertEquals("jni", NativeLibraries.backend());
        assertEquals(GeneratedBuild.ID, NativeGlue.buildId());
        assertEquals(NativeLibraries.buildId(), NativeGlue.buildId());
        assertEquals(Optional.of("xray"), Quorvane.blockedWord("XRAY"));
    }

    @Test
    void withoutSettingsTheJarCopyIsExtractedUnderTmpdirByHash() throws IOException {
        Path tmp = Path.of(System.getProperty("java.io.tmpdir")).toRealPath();
        Map<Path, Path> built = Map.of(NativeLibraries.vellicorLibrary(), VELLICOR_LIB,
                NativeLibraries.quorvaneLibrary(), QUORVANE_LIB, NativeLibraries.glueLibrary(), GLUE_LIB);
        for (Map.Entry<Path, Path> e : built.entrySet()) {
            Path p = e.getKey();
            assertEquals(tmp, p.getParent().getParent(), p.toString());
            assertTrue(p.getParent().getFileName().toString().matches("vorn-natives-[0-9a-f]{32}"), p.toString());
            assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(p.getParent())));
            assertArrayEquals(Files.readAllBytes(e.getValue()), Files.readAllBytes(p), p.toString());
        }
        // The per-class-loader names of the glue are gone once loaded.
        try (var entries = Files.list(NativeLibraries.glueLibrary().getParent())) {
            assertEquals(List.of(), entries.filter(p -> p.getFileName().toString().startsWith("jni-")).toList());
        }
    }

    @Test
    void extractionReusesAnIdenticalCopyAndReplacesADamagedOne() throws IOException {
        byte[] content = "library bytes".getBytes(StandardCharsets.UTF_8);
        Path target = Extraction.directory(dir, "test");
        Path file = Extraction.write(target, "libx.so", content);
        Files.setLastModifiedTime(file, FileTime.from(Instant.parse("2020-01-01T00:00:00Z")));
        assertEquals(file, Extraction.write(target, "libx.so", content));
        assertEquals(Instant.parse("2020-01-01T00:00:00Z"), Files.getLastModifiedTime(file).toInstant());
        Files.writeString(file, "truncated");
        Extraction.write(target, "libx.so", content);
        assertArrayEquals(content, Files.readAllBytes(file));
        try (var entries = Files.list(target)) {
            assertEquals(1, entries.count(), "no temporary file left behind");
        }
    }

    @Test
    void extractionRefusesADirectoryOthersCanWrite() throws IOException {
        Path shared = dir.resolve(Extraction.PREFIX + "shared");
        Files.createDirectory(shared);
        Files.setPosixFilePermissions(shared, PosixFilePermissions.fromString("rwxrwxrwx"));
        assertThrows(AccessDeniedException.class, () -> Extraction.directory(dir, "shared"));
    }

    /**
     * Every directory on the way to the extraction directory: another user
     * able to write into any of them (unless it is sticky) could swap what is
     * loaded between the check and the load.
     */
    @ParameterizedTest
    @CsvSource({
        "rwxr-xr-x, rwxr-xr-x, false, true",
        "rwxrwxrwx, rwxr-xr-x, false, false",   // the base itself
        "rwxr-xr-x, rwxrwxrwx, false, false",   // its parent
        "rwxrwxr-x, rwxr-xr-x, false, false",   // writable by the group
        "rwxr-xr-x, rwxrwxrwx, true, true",     // a sticky parent, as /tmp
    })
    void everyDirectoryOnTheWayIsChecked(String baseMode, String parentMode, boolean parentSticky, boolean accepted)
            throws Exception {
        Path parent = Files.createDirectory(dir.resolve("parent"));
        Path base = Files.createDirectory(parent.resolve("base"));
        Files.setPosixFilePermissions(base, PosixFilePermissions.fromString(baseMode));
        Files.setPosixFilePermissions(parent, PosixFilePermissions.fromString(parentMode));
        if (parentSticky) {
            assertEquals(0, new ProcessBuilder("chmod", "+t", parent.toString()).start().waitFor());
        }
        try {
            if (accepted) {
                Path target = Extraction.directory(base, "chain");
                assertEquals(base.toRealPath().resolve(Extraction.PREFIX + "chain"), target);
            } else {
                AccessDeniedException e = assertThrows(AccessDeniedException.class,
                        () -> Extraction.directory(base, "chain"));
                assertTrue(e.getMessage().contains("writable by other users"), e.getMessage());
            }
        } finally {
            Files.setPosixFilePermissions(parent, PosixFilePermissions.fromString("rwx------"));
        }
    }

    @Test
    void aSymlinkedBaseIsCheckedWhereItLeads() throws IOException {
        Path open = Files.createDirectory(dir.resolve("open"));
        Files.setPosixFilePermissions(open, PosixFilePermissions.fromString("rwxrwxrwx"));
        Path link = Files.createSymbolicLink(dir.resolve("link"), open);
        assertThrows(AccessDeniedException.class, () -> Extraction.directory(link, "via-link"));
    }

    // ---- child JVMs ------------------------------------------------------------------

    private static Map<String, String> probe(List<String> jvmOptions, Map<String, String> env) throws Exception {
        return probe(jvmOptions, env, System.getProperty("test.binding.jar"));
    }

    static Map<String, String> probe(List<String> jvmOptions, Map<String, String> env, String classpath)
            throws Exception {
        String testClasses = Path.of(LoaderProbe.class.getProtectionDomain().getCodeSource().getLocation().toURI())
                .toString();
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("test.child.java",
                Path.of(System.getProperty("java.home"), "bin", "java").toString()));
        command.add("--enable-native-access=ALL-UNNAMED");
        command.addAll(jvmOptions);
        command.add("-cp");
        command.add(classpath + ":" + testClasses);
        command.add(LoaderProbe.class.getName());
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().keySet().removeIf(k -> k.endsWith("_LIBRARY_PATH") || k.equals("VORN_LIBRARY_DIR")
                || k.equals("XDG_CACHE_HOME") || k.equals("VORN_NATIVES_DIR"));
        builder.environment().putAll(env);
        Process process = builder.start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        process.waitFor();
        Map<String, String> result = new HashMap<>();
        for (String line : output.split("\n")) {
            int eq = line.indexOf('=');
            if (eq > 0) {
                result.put(line.substring(0, eq), line.substring(eq + 1));
            }
        }
        result.put("output", output);
        return result;
    }

    private void assertLoadedFrom(Map<String, String> r, Path vellicor, Path quorvane) {
        assertEquals("ok", r.get("calls"), r.get("output"));
        assertEquals(vellicor.toAbsolutePath().toString(), r.get("vellicor"), r.get("output"));
        assertEquals(quorvane.toAbsolutePath().toString(), r.get("quorvane"), r.get("output"));
    }

    @Test
    void systemPropertiesNameAFileOrADirectory() throws Exception {
        Map<String, String> r = probe(List.of("-Dvellicor.library.path=" + VELLICOR_LIB,
                "-Dquorvane.library.path=" + QUORVANE_LIB.getParent(), "-Djava.io.tmpdir=" + dir), Map.of());
        assertLoadedFrom(r, VELLICOR_LIB, QUORVANE_LIB);
    }

    @Test
    void environmentVariablesAndOneDirectoryForBoth() throws Exception {
        Path both = Files.createDirectory(dir.resolve("both"));
        Files.copy(VELLICOR_LIB, both.resolve("libvellicor_ffi.so"));
        Files.copy(QUORVANE_LIB, both.resolve("libquorvane_ffi.so"));
        Map<String, String> r = probe(List.of("-Djava.io.tmpdir=" + dir),
                Map.of("VELLICOR_LIBRARY_PATH", VELLICOR_LIB.toString(), "VORN_LIBRARY_DIR", both.toString()));
        assertLoadedFrom(r, VELLICOR_LIB, both.resolve("libquorvane_ffi.so"));
        // The property wins over the variable.
        r = probe(List.of("-Djava.io.tmpdir=" + dir, "-Dvorn.library.dir=" + both),
                Map.of("VORN_LIBRARY_DIR", QUORVANE_LIB.getParent().toString()));
        assertLoadedFrom(r, both.resolve("libvellicor_ffi.so"), both.resolve("libquorvane_ffi.so"));
    }

    @Test
    void anExplicitPathThatFailsIsTheReasonGiven() throws Exception {
        Path missing = dir.resolve("nowhere").resolve("libvellicor_ffi.so");
        Map<String, String> r = probe(List.of("-Dvellicor.library.path=" + missing, "-Djava.io.tmpdir=" + dir),
                Map.of());
        assertTrue(r.getOrDefault("error", "").contains(missing.toString()), r.get("output"));
    }

    @Test
    void aLibraryOfAnotherBuildIsRefused() throws Exception {
        // Any library lacking an export of this build's headers.
        Map<String, String> r = probe(List.of("-Dvellicor.library.path=" + QUORVANE_LIB, "-Djava.io.tmpdir=" + dir),
                Map.of());
        assertTrue(r.getOrDefault("error", "").contains("has no export vellicor_"), r.get("output"));
        assertTrue(r.get("error").contains("not of this build"), r.get("output"));
    }

    @Test
    void aGlueOfAnotherBuildIsRefused() throws Exception {
        // The binding's jar with its glue's build id altered in place, as a
        // jar mixing the classes of one build with the natives of another.
        byte[] glue = Files.readAllBytes(GLUE_LIB);
        byte[] id = GeneratedBuild.ID.getBytes(StandardCharsets.US_ASCII);
        int at = indexOf(glue, id);
        assertTrue(at >= 0, "the glue carries the build id");
        glue[at + id.length - 1] = (byte) (id[id.length - 1] == '0' ? '1' : '0');
        Path jar = dir.resolve("mixed.jar");
        Files.copy(Path.of(System.getProperty("test.binding.jar")), jar);
        try (FileSystem zip = FileSystems.newFileSystem(jar)) {
            Files.write(zip.getPath("natives", NativeLibraries.platform(), "libvorn_natives_jni.so"), glue);
        }
        Map<String, String> r = probe(List.of("-Djava.io.tmpdir=" + dir), Map.of(), jar.toString());
        String error = r.getOrDefault("error", "");
        assertTrue(error.contains("these classes of build " + GeneratedBuild.ID), r.get("output"));
        assertTrue(error.contains("the jar mixes two builds"), r.get("output"));
    }

    private static int indexOf(byte[] haystack, byte[] needle) {
        for (int i = 0; i + needle.length <= haystack.length; i++) {
            if (Arrays.equals(haystack, i, i + needle.length, needle, 0, needle.length)) {
                return i;
            }
        }
        return -1;
    }

    @Test
    void noNativesForThisMachineNamesOsCpuAndCLibrary() throws Exception {
        Map<String, String> r = probe(List.of("-Dos.arch=sparcv9", "-Djava.io.tmpdir=" + dir), Map.of());
        String error = r.getOrDefault("error", "");
        assertTrue(error.contains("no natives for this machine"), r.get("output"));
        assertTrue(error.contains("OS Linux") && error.contains("CPU sparcv9") && error.contains("C library glibc")
                && error.contains("natives/linux-sparcv9/"), r.get("output"));
    }

    @Test
    void theConfiguredDirectoryIsUsedAloneAndStaleCopiesGo() throws Exception {
        Path natives = Files.createDirectory(dir.resolve("natives-home"));
        Path stale = Files.createDirectory(natives.resolve(Extraction.PREFIX + "0ld"));
        Files.writeString(stale.resolve("libvellicor_ffi.so"), "old build");
        Files.setLastModifiedTime(stale, FileTime.from(Instant.now().minus(Duration.ofHours(2))));
        Path recent = Files.createDirectory(natives.resolve(Extraction.PREFIX + "recent"));
        Path unusableTmp = Files.writeString(dir.resolve("not-a-dir"), "x").resolve("tmp");
        Map<String, String> r = probe(List.of("-Djava.io.tmpdir=" + unusableTmp, "-Dvorn.natives.debug=true"),
                Map.of("VORN_NATIVES_DIR", natives.toString()));
        assertEquals("ok", r.get("calls"), r.get("output"));
        assertTrue(r.get("vellicor").startsWith(natives.toRealPath() + "/" + Extraction.PREFIX), r.get("output"));
        assertFalse(Files.exists(stale), "a copy of another build unused for hours is removed");
        assertTrue(Files.exists(recent), "a copy another JVM may be using stays");
        // The debug setting says where each file was loaded from.
        assertTrue(r.get("output").contains("[vorn-natives] libvellicor_ffi loaded from " + r.get("vellicor")),
                r.get("output"));
        assertTrue(r.get("output").contains("[vorn-natives] JNI glue loaded from "), r.get("output"));

        // Set but unusable: no fallback to the temporary or the cache directory.
        Path open = Files.createDirectory(dir.resolve("open"));
        Files.setPosixFilePermissions(open, PosixFilePermissions.fromString("rwxrwxrwx"));
        r = probe(List.of("-Djava.io.tmpdir=" + dir), Map.of("VORN_NATIVES_DIR", open.toString(),
                "XDG_CACHE_HOME", dir.resolve("cache").toString()));
        assertTrue(r.getOrDefault("error", "").contains("writable by other users"), r.get("output"));
    }

    @Test
    void unusableTmpdirFallsBackToTheUserCache() throws Exception {
        Path file = Files.writeString(dir.resolve("not-a-dir"), "x");
        Path cache = dir.resolve("cache");
        Map<String, String> r = probe(List.of("-Djava.io.tmpdir=" + file.resolve("tmp")),
                Map.of("XDG_CACHE_HOME", cache.toString()));
        assertEquals("ok", r.get("calls"), r.get("output"));
        assertTrue(r.get("vellicor").startsWith(cache + "/vorn-natives-"), r.get("output"));
        assertTrue(r.get("glue").startsWith(cache + "/vorn-natives-"), r.get("output"));
    }

    // ---- several class loaders ------------------------------------------------------------

    private static Object call(ClassLoader loader, String className, String method, Class<?>[] types, Object... args)
            throws Exception {
        Method m = loader.loadClass(className).getMethod(method, types);
        return m.invoke(null, args);
    }

    @Test
    void pluginClassLoadersShareOneStateAndAreCollected() throws Exception {
        // Like plugins that each shade the binding, loaded side by side and
        // reloaded: each class loader loads the glue under its own name.
        URL bindingJar = Path.of(System.getProperty("test.binding.jar")).toUri().toURL();
        Class<?>[] put = {String.class, int.class, int.class, int.class, String.class, String.class};
        Class<?>[] get = {String.class, int.class, int.class, int.class};
        List<WeakReference<ClassLoader>> dropped = new ArrayList<>();
        for (int round = 0; round < 3; round++) {
            URLClassLoader a = new URLClassLoader(new URL[] {bindingJar}, ClassLoader.getPlatformClassLoader());
            URLClassLoader b = new URLClassLoader(new URL[] {bindingJar}, ClassLoader.getPlatformClassLoader());
            assertNotSame(a.loadClass("io.vorn.natives.Vellicor"), b.loadClass("io.vorn.natives.Vellicor"));
            assertEquals(true, call(a, "io.vorn.natives.Vellicor", "putBlock", put,
                    "compartido", round, 9, 9, "vorn:a", "de A, leído por B " + round));
            assertEquals(Optional.of("de A, leído por B " + round),
                    call(b, "io.vorn.natives.Vellicor", "blockData", get, "compartido", round, 9, 9));
            // And this test's own copy of the classes, a third loader.
            assertEquals(Optional.of("de A, leído por B " + round), Vellicor.blockData("compartido", round, 9, 9));
            assertEquals(Optional.of("dupe"), call(b, "io.vorn.natives.Quorvane", "blockedWord",
                    new Class<?>[] {String.class}, "DUPE"));
            // The JNI classes' own functions, from any class loader.
            Class<?>[] price = {double.class, double.class, double.class, double.class, double.class, double.class,
                double.class, double.class, long.class};
            for (ClassLoader plugin : List.of(a, b)) {
                assertEquals(155.0, call(plugin, "io.vorn.natives.Vellicor", "marketPrice", price,
                        100.0, 10.0, 1.0, 0.5, 2.0, 0.01, 1.5, 1.0, 0L));
            }
            dropped.add(new WeakReference<>(a));
            dropped.add(new WeakReference<>(b));
            a.close();
            b.close();
        }
        for (int i = 0; i < 50 && dropped.stream().anyMatch(r -> r.get() != null); i++) {
            System.gc();
            Thread.sleep(20);
        }
        for (WeakReference<ClassLoader> r : dropped) {
            assertNull(r.get(), "a dropped class loader of the binding was not collected");
        }
        // The state outlives every loader that made it.
        assertEquals(Optional.of("de A, leído por B 0"), Vellicor.blockData("compartido", 0, 9, 9));
        for (int round = 0; round < 3; round++) {
            assertTrue(Vellicor.removeBlock("compartido", round, 9, 9));
        }
    }

    @Test
    void aRelocatedCopyBindsUnderItsOwnName() throws Exception {
        // The binding compiled into another package, as a shading plugin
        // relocates it; same natives.
        String relocated = System.getProperty("test.relocated.jar");
        org.junit.jupiter.api.Assumptions.assumeTrue(relocated != null, "no relocated jar built");
        try (URLClassLoader plugin = new URLClassLoader(new URL[] {Path.of(relocated).toUri().toURL()},
                ClassLoader.getPlatformClassLoader())) {
            String vellicor = "shaded.plugin.io.vorn.natives.Vellicor";
            Vellicor.putBlock("reubicado", 1, 1, 1, "vorn:r", "visto desde la copia");
            assertEquals(Optional.of("visto desde la copia"), call(plugin, vellicor, "blockData",
                    new Class<?>[] {String.class, int.class, int.class, int.class}, "reubicado", 1, 1, 1));
            Vellicor.removeBlock("reubicado", 1, 1, 1);
        }
    }
}
