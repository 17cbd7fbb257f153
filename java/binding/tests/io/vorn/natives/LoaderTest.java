package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Where the libraries come from, and loading them from several class loaders. */
class LoaderTest {
    @TempDir
    Path dir;

    private static final Path VELLICOR_LIB = Path.of(System.getProperty("test.vellicor.lib"));
    private static final Path QUORVANE_LIB = Path.of(System.getProperty("test.quorvane.lib"));

    @Test
    void theSuiteRunsWithAnAsciiDefaultCharset() {
        // The suites run under LANG=C, so every non-ASCII round trip in them
        // would break if a string crossed in the default charset.
        assertEquals("US-ASCII", java.nio.charset.Charset.defaultCharset().name());
    }

    @Test
    void backendIsTheOneThisJvmShouldPick() {
        assertEquals(System.getProperty("test.expected.backend"), NativeLibraries.backend());
        assertEquals(Optional.of("xray"), Quorvane.blockedWord("XRAY"));
    }

    @Test
    void withoutSettingsTheJarCopyIsExtractedUnderTmpdirByHash() throws IOException {
        Path vellicor = NativeLibraries.vellicorLibrary();
        Path quorvane = NativeLibraries.quorvaneLibrary();
        Path tmp = Path.of(System.getProperty("java.io.tmpdir")).toAbsolutePath();
        for (Path p : List.of(vellicor, quorvane)) {
            assertEquals(tmp, p.getParent().getParent(), p.toString());
            assertTrue(p.getParent().getFileName().toString().matches("vorn-natives-[0-9a-f]{32}"), p.toString());
            assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(p.getParent())));
        }
        assertArrayEquals(Files.readAllBytes(VELLICOR_LIB), Files.readAllBytes(vellicor));
        assertArrayEquals(Files.readAllBytes(QUORVANE_LIB), Files.readAllBytes(quorvane));
    }

    @Test
    void extractionReusesAnIdenticalCopyAndReplacesADamagedOne() throws IOException {
        byte[] content = "library bytes".getBytes(StandardCharsets.UTF_8);
        Path target = dir.resolve("vorn-natives-test");
        Path file = NativeLibraries.extract(content, target, "libx.so");
        long modified = Files.getLastModifiedTime(file).toMillis();
        assertEquals(file, NativeLibraries.extract(content, target, "libx.so"));
        assertEquals(modified, Files.getLastModifiedTime(file).toMillis());
        Files.writeString(file, "truncated");
        NativeLibraries.extract(content, target, "libx.so");
        assertArrayEquals(content, Files.readAllBytes(file));
        try (var entries = Files.list(target)) {
            assertEquals(1, entries.count(), "no temporary file left behind");
        }
    }

    @Test
    void extractionRefusesADirectoryOthersCanWrite() throws IOException {
        Path shared = dir.resolve("vorn-natives-shared");
        Files.createDirectory(shared);
        Files.setPosixFilePermissions(shared, PosixFilePermissions.fromString("rwxrwxrwx"));
        assertThrows(AccessDeniedException.class, () -> NativeLibraries.extract(new byte[] {1}, shared, "libx.so"));
    }

    // ---- child JVMs ------------------------------------------------------------------

    private static Map<String, String> probe(List<String> jvmOptions, Map<String, String> env) throws Exception {
        return probe(jvmOptions, env, System.getProperty("test.binding.classpath"));
    }

    private static Map<String, String> probe(List<String> jvmOptions, Map<String, String> env, String classpath)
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
                || k.equals("XDG_CACHE_HOME"));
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
    void anExplicitPathThatFailsIsReportedWithoutFallback() throws Exception {
        Path missing = dir.resolve("nowhere").resolve("libvellicor_ffi.so");
        Map<String, String> r = probe(List.of("-Dvellicor.library.path=" + missing, "-Djava.io.tmpdir=" + dir),
                Map.of());
        assertTrue(r.getOrDefault("error", "").contains(missing.toString()), r.get("output"));
    }

    @Test
    void theJnaBackEndWithoutJnaSaysWhatIsMissing() throws Exception {
        Map<String, String> r = probe(List.of("-Dvorn.natives.backend=jna", "-Djava.io.tmpdir=" + dir), Map.of(),
                System.getProperty("test.binding.jar"));
        assertEquals("the JNA back-end needs JNA (jna.jar) on the class path", r.get("error"), r.get("output"));
    }

    @Test
    void unusableTmpdirFallsBackToTheUserCache() throws Exception {
        // A temporary directory below a regular file can never be created.
        Path file = Files.writeString(dir.resolve("not-a-dir"), "x");
        Path cache = dir.resolve("cache");
        Map<String, String> r = probe(List.of("-Djava.io.tmpdir=" + file.resolve("tmp")),
                Map.of("XDG_CACHE_HOME", cache.toString()));
        assertEquals("ok", r.get("calls"), r.get("output"));
        assertTrue(r.get("vellicor").startsWith(cache + "/vorn-natives-"), r.get("output"));
        assertTrue(r.get("quorvane").startsWith(cache + "/vorn-natives-"), r.get("output"));
    }

    // ---- two class loaders ------------------------------------------------------------

    @Test
    void twoPluginClassLoadersShareOneLoadedLibrary() throws Exception {
        // Like two plugins that each shade the binding: its classes are loaded
        // twice; JNA, when used, comes from the server (a shared parent), as a
        // JVM can bind JNA's own JNI library to one class loader only.
        URL bindingJar = Path.of(System.getProperty("test.binding.jar")).toUri().toURL();
        ClassLoader testLoader = LoaderTest.class.getClassLoader();
        ClassLoader serverLoader = new ClassLoader(ClassLoader.getPlatformClassLoader()) {
            @Override
            protected Class<?> findClass(String name) throws ClassNotFoundException {
                if (name.startsWith("com.sun.jna.")) {
                    return testLoader.loadClass(name);
                }
                throw new ClassNotFoundException(name);
            }

            @Override
            protected URL findResource(String name) {
                return name.startsWith("com/sun/jna/") ? testLoader.getResource(name) : null;
            }
        };
        try (URLClassLoader pluginA = new URLClassLoader(new URL[] {bindingJar}, serverLoader);
                URLClassLoader pluginB = new URLClassLoader(new URL[] {bindingJar}, serverLoader)) {
            Class<?> vellicorA = pluginA.loadClass("io.vorn.natives.Vellicor");
            Class<?> vellicorB = pluginB.loadClass("io.vorn.natives.Vellicor");
            assertNotSame(vellicorA, vellicorB);
            Method put = vellicorA.getMethod("putBlock", String.class, int.class, int.class, int.class, String.class,
                    String.class);
            Method data = vellicorB.getMethod("blockData", String.class, int.class, int.class, int.class);
            assertEquals(true, put.invoke(null, "compartido", 9, 9, 9, "vorn:a", "de A, leído por B"));
            assertEquals(Optional.of("de A, leído por B"), data.invoke(null, "compartido", 9, 9, 9));
            // And with this test's own copy of the classes, a third loader.
            assertEquals(Optional.of("de A, leído por B"), Vellicor.blockData("compartido", 9, 9, 9));
            for (URLClassLoader plugin : List.of(pluginA, pluginB)) {
                Method word = plugin.loadClass("io.vorn.natives.Quorvane").getMethod("blockedWord", String.class);
                assertEquals(Optional.of("dupe"), word.invoke(null, "DUPE"));
            }
            Vellicor.removeBlock("compartido", 9, 9, 9);
        }
    }
}
