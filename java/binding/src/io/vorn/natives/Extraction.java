package io.vorn.natives;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Duration;
import java.time.Instant;
import java.util.Arrays;
import java.util.UUID;

/**
 * The private directory the jar's natives are copied to, and the checks that
 * make loading from it safe.
 *
 * <p>The directory is {@code <base>/vorn-natives-<hash of the natives>}: a
 * build's files are copied once and reused by every JVM of the same user
 * until they change. Every directory from the file system's root down to it
 * must belong to this user or to root and must not be writable by anyone
 * else unless it is sticky (as /tmp is), so that no other user can swap a
 * file or a directory between the check and the load; the directory itself
 * is this user's alone (rwx------).
 */
final class Extraction {
    private Extraction() {}

    static final String PREFIX = "vorn-natives-";
    /** Directories of other builds untouched this long are removed. */
    static final Duration STALE_AFTER = Duration.ofHours(1);
    /** A per-class-loader name of the glue left behind (a crash, Windows) this long is removed. */
    static final Duration LEFTOVER_AFTER = Duration.ofMinutes(10);

    private static final boolean POSIX = Platform.current().os().equals("linux")
            || Platform.current().os().equals("macos");

    /**
     * The checked directory for the natives whose hash is given, created if
     * needed, under base (created too, private, when missing).
     */
    static Path directory(Path base, String hash) throws IOException {
        if (!Files.isDirectory(base)) {
            Files.createDirectories(base);
        }
        Path real = base.toRealPath();
        checkChain(real);
        Path dir = real.resolve(PREFIX + hash);
        try {
            if (POSIX) {
                Files.createDirectory(dir, PosixFilePermissions.asFileAttribute(
                        PosixFilePermissions.fromString("rwx------")));
            } else {
                Files.createDirectory(dir);
            }
        } catch (FileAlreadyExistsException e) {
            // Made earlier, by this or another JVM of the same user: checked below.
        }
        checkPrivate(dir);
        try {
            Files.setLastModifiedTime(dir, FileTime.from(Instant.now()));
        } catch (IOException e) {
            // Only the removal of stale copies reads it.
        }
        return dir;
    }

    /**
     * Copies content to dir/fileName unless an identical file is already
     * there: written under a temporary name and renamed into place, so
     * concurrent extractions (other class loaders, other JVMs) never see half
     * a file.
     */
    static Path write(Path dir, String fileName, byte[] content) throws IOException {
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

    /**
     * A name of the glue for one class loader: the JVM lets one class loader
     * hold a given library file name. A hard link where the file system
     * allows one (then all names share one mapping of the glue), else a copy.
     */
    static Path loaderName(Path glue) throws IOException {
        Path name = glue.resolveSibling("jni-" + UUID.randomUUID() + "-" + glue.getFileName());
        try {
            Files.createLink(name, glue);
        } catch (IOException | UnsupportedOperationException e) {
            Files.copy(glue, name);
        }
        return name;
    }

    /**
     * Removes the directories of other builds under base that no JVM has
     * used for {@link #STALE_AFTER}, and glue names left in dir. Best effort:
     * a file another process holds open stays.
     */
    static void removeStale(Path dir) {
        Instant now = Instant.now();
        Path base = dir.getParent();
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(base, PREFIX + "*")) {
            for (Path other : entries) {
                if (!other.equals(dir) && ownedDirectory(other) && olderThan(other, now, STALE_AFTER)) {
                    deleteTree(other);
                }
            }
        } catch (IOException | RuntimeException e) {
            // Best effort.
        }
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir, "jni-*")) {
            for (Path leftover : entries) {
                if (olderThan(leftover, now, LEFTOVER_AFTER)) {
                    Files.deleteIfExists(leftover);
                }
            }
        } catch (IOException | RuntimeException e) {
            // Best effort.
        }
    }

    private static boolean olderThan(Path p, Instant now, Duration age) throws IOException {
        return Files.getLastModifiedTime(p, LinkOption.NOFOLLOW_LINKS).toInstant().plus(age).isBefore(now);
    }

    private static boolean ownedDirectory(Path p) throws IOException {
        if (!Files.isDirectory(p, LinkOption.NOFOLLOW_LINKS)) {
            return false;
        }
        return !POSIX || (Integer) Files.getAttribute(p, "unix:uid", LinkOption.NOFOLLOW_LINKS) == selfUid();
    }

    private static void deleteTree(Path dir) throws IOException {
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path entry : entries) {
                if (Files.isDirectory(entry, LinkOption.NOFOLLOW_LINKS)) {
                    deleteTree(entry);
                } else {
                    Files.deleteIfExists(entry);
                }
            }
        }
        Files.deleteIfExists(dir);
    }

    /** Every directory from the root down to dir (a real path): this user's or root's, safe from others. */
    static void checkChain(Path dir) throws IOException {
        if (!POSIX) {
            return;
        }
        int self = selfUid();
        for (Path p = dir; p != null; p = p.getParent()) {
            int owner = (Integer) Files.getAttribute(p, "unix:uid", LinkOption.NOFOLLOW_LINKS);
            int mode = (Integer) Files.getAttribute(p, "unix:mode", LinkOption.NOFOLLOW_LINKS);
            if (owner != self && owner != 0) {
                throw new AccessDeniedException(p.toString(), null,
                        "belongs to another user (uid " + owner + "), who could replace what is loaded below it");
            }
            if ((mode & 0022) != 0 && (mode & 01000) == 0) {
                throw new AccessDeniedException(p.toString(), null,
                        "is writable by other users and not sticky, so they could replace what is loaded below it");
            }
        }
    }

    /** The extraction directory itself: a real directory, this user's, writable by no one else. */
    static void checkPrivate(Path dir) throws IOException {
        if (!Files.isDirectory(dir, LinkOption.NOFOLLOW_LINKS)) {
            throw new IOException(dir + " is not a directory");
        }
        if (!POSIX) {
            return;
        }
        int owner = (Integer) Files.getAttribute(dir, "unix:uid", LinkOption.NOFOLLOW_LINKS);
        int mode = (Integer) Files.getAttribute(dir, "unix:mode", LinkOption.NOFOLLOW_LINKS);
        if (owner != selfUid() || (mode & 0022) != 0) {
            throw new AccessDeniedException(dir.toString(), null,
                    "belongs to another user or is writable by others");
        }
    }

    private static volatile int selfUid = -1;

    /** This process's user id: the owner of /proc/self on Linux, else of a file it creates. */
    static int selfUid() throws IOException {
        int uid = selfUid;
        if (uid < 0) {
            Path proc = Path.of("/proc/self");
            if (Files.exists(proc)) {
                uid = (Integer) Files.getAttribute(proc, "unix:uid");
            } else {
                Path probe = Files.createTempFile("vorn-uid", ".tmp");
                try {
                    uid = (Integer) Files.getAttribute(probe, "unix:uid");
                } finally {
                    Files.deleteIfExists(probe);
                }
            }
            selfUid = uid;
        }
        return uid;
    }
}
