package io.vorn.natives;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Objects;

/**
 * A {@link Path} as the bytes of the file name the operating system takes,
 * and a String as strict UTF-8, both for the native side.
 */
final class FileNames {
    private FileNames() {}

    /**
     * The absolute file name of path, exactly as the JVM names that file to
     * the operating system: on POSIX systems the path's own bytes (in the
     * JVM's file-name encoding, sun.jnu.encoding, or as read from the
     * directory), on Windows UTF-8. Only paths of the default file system
     * name a file the libraries can open.
     *
     * @throws IllegalArgumentException for a path of another file system
     */
    static byte[] of(Path path) {
        Objects.requireNonNull(path, "path");
        if (path.getFileSystem() != FileSystems.getDefault()) {
            throw new IllegalArgumentException("not a path of the default file system: " + path.toUri());
        }
        Path absolute = path.toAbsolutePath();
        if (Platform.current().isWindows()) {
            return utf8(absolute.toString(), "path");
        }
        // The URI of a default-file-system path spells its raw bytes, %-escaped
        // where needed, and adds "/" to a directory's name.
        String raw = absolute.toUri().getRawPath();
        ByteArrayOutputStream out = new ByteArrayOutputStream(raw.length());
        for (int i = 0; i < raw.length(); i++) {
            char c = raw.charAt(i);
            if (c == '%' && i + 2 < raw.length()) {
                out.write(Integer.parseInt(raw, i + 1, i + 3, 16));
                i += 2;
            } else {
                out.write(c);
            }
        }
        byte[] bytes = out.toByteArray();
        if (bytes.length > 1 && bytes[bytes.length - 1] == '/' && !absolute.toString().endsWith("/")) {
            bytes = Arrays.copyOf(bytes, bytes.length - 1);
        }
        return bytes;
    }

    /**
     * The string as UTF-8, refusing what UTF-8 cannot carry unchanged to a
     * C string: an unpaired surrogate or U+0000.
     */
    static byte[] utf8(String s, String what) {
        if (s.indexOf('\0') >= 0) {
            throw new IllegalArgumentException(what + " contains U+0000 at index " + s.indexOf('\0'));
        }
        try {
            ByteBuffer buffer = StandardCharsets.UTF_8.newEncoder()
                    .onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT)
                    .encode(CharBuffer.wrap(s));
            byte[] bytes = new byte[buffer.remaining()];
            buffer.get(bytes);
            return bytes;
        } catch (CharacterCodingException e) {
            throw new IllegalArgumentException(what + " contains an unpaired surrogate", e);
        }
    }
}
