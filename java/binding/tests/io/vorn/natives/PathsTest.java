package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.net.URI;
import java.nio.charset.Charset;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.UUID;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** A Path names exactly its file; URIs only through the String overloads. */
class PathsTest {
    @TempDir
    Path dir;

    @Test
    void aRelativePathThatLooksLikeAUriIsAFile() throws IOException {
        // Relative to the working directory, like any relative Path.
        Path relative = Path.of("file:vorn-" + UUID.randomUUID() + ".db");
        Path file = relative.toAbsolutePath();
        try {
            assertEquals(0, Vellicor.loadDatabase(relative));
            assertTrue(Files.isRegularFile(file), "the file the Path names was created");
        } finally {
            Files.deleteIfExists(file);
        }
    }

    @Test
    void aPathOfAnotherFileSystemIsRefused() throws IOException {
        Path zip = dir.resolve("plugin.zip");
        try (FileSystem zipFs = FileSystems.newFileSystem(URI.create("jar:" + zip.toUri()), Map.of("create", "true"))) {
            Path inside = zipFs.getPath("blocks.db");
            assertThrows(IllegalArgumentException.class, () -> Vellicor.loadDatabase(inside));
            assertThrows(IllegalArgumentException.class, () -> Vellicor.saveDatabase(inside));
        }
        try (var entries = Files.list(Path.of("").toAbsolutePath())) {
            assertEquals(List.of(), entries.filter(p -> p.getFileName().toString().equals("blocks.db")).toList(),
                    "nothing was created in the working directory");
        }
    }

    @Test
    void aFolderJavaCreatedIsFoundInTheJvmsFileNameEncoding() throws IOException {
        // "Mis Máquinas" exists as a Path only where the file-name encoding
        // can spell "á" (the Latin-1 run of the suite); there its bytes on
        // disk are Latin-1, not UTF-8.
        Charset jnu = Charset.forName(System.getProperty("sun.jnu.encoding"));
        Assumptions.assumeTrue(jnu.newEncoder().canEncode("á"), "the file-name encoding cannot spell á");
        Path folder = Files.createDirectory(dir.resolve("Mis Máquinas"));
        Path db = folder.resolve("bloques.db");
        assertEquals(0, Vellicor.loadDatabase(db));
        assertTrue(Files.isRegularFile(db));
        Vellicor.putBlock("latin1", 1, 2, 3, "vorn:máquina", "sí");
        assertTrue(Vellicor.saveDatabase(db) >= 1);
        Vellicor.removeBlock("latin1", 1, 2, 3);
        assertTrue(Vellicor.loadDatabase(db) >= 1);
        assertEquals(Optional.of("sí"), Vellicor.blockData("latin1", 1, 2, 3));
        Vellicor.removeBlock("latin1", 1, 2, 3);
        Vellicor.saveDatabase(db);
    }

    @Test
    void aListedPathKeepsBytesItsStringCannotShow() throws IOException {
        // The String overload writes the name in UTF-8; under LANG=C the JVM
        // shows those bytes as replacement characters, but the Path it lists
        // still names the very same file.
        String name = dir + "/Ñandú-" + UUID.randomUUID() + ".db";
        assertEquals(0, Vellicor.loadDatabase(name));
        Vellicor.putBlock("listado", 5, 5, 5, "vorn:l", "por bytes");
        assertTrue(Vellicor.saveDatabase(name) >= 1);
        Vellicor.removeBlock("listado", 5, 5, 5);
        Path listed;
        try (var entries = Files.list(dir)) {
            listed = entries.filter(p -> p.toString().endsWith(".db")).findFirst().orElseThrow();
        }
        long filesBefore = countFiles();
        assertTrue(Vellicor.loadDatabase(listed) >= 1);
        assertEquals(Optional.of("por bytes"), Vellicor.blockData("listado", 5, 5, 5));
        assertEquals(filesBefore, countFiles(), "no second file was created");
        assertTrue(Vellicor.removeBlock("listado", 5, 5, 5));
        Vellicor.saveDatabase(listed);
    }

    private long countFiles() throws IOException {
        try (var entries = Files.list(dir)) {
            return entries.count();
        }
    }

    @Test
    void theStringOverloadStillTakesSqliteUris() throws IOException {
        Path db = dir.resolve("uri.db");
        assertEquals(0, Vellicor.loadDatabase(db.toUri() + "?mode=rwc"));
        assertTrue(Files.isRegularFile(db));
        assertFalse(Files.exists(dir.resolve("uri.db?mode=rwc")));
    }
}
