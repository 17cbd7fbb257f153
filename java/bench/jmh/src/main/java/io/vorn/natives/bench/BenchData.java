package io.vorn.natives.bench;

import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.Comparator;
import java.util.stream.Stream;

/** What the benchmarks share: the plain-Java keys and the block database files. */
final class BenchData {
    private BenchData() {}

    /** The key a plugin would use for a block in a Java map. */
    record Key(String world, int x, int y, int z) {}

    /** A stored block in a Java map. */
    record Block(String id, String data) {}

    static final String WORLD = "world";
    static final String[] IDS = {"vorn:cable", "vorn:generator", "vorn:capacitor", "vorn:consumer",
        "vorn:pipe", "vorn:furnace", "vorn:quarry", "vorn:battery"};

    /** The table the library creates and reads. */
    static final String CREATE_SQL = "CREATE TABLE IF NOT EXISTS vellicor_blocks (world TEXT NOT NULL, "
            + "x INTEGER NOT NULL, y INTEGER NOT NULL, z INTEGER NOT NULL, id TEXT NOT NULL, data TEXT, "
            + "PRIMARY KEY (world, x, y, z))";
    static final String SELECT_SQL = "SELECT world, x, y, z, id, data FROM vellicor_blocks";
    static final String UPSERT_SQL =
            "INSERT OR REPLACE INTO vellicor_blocks (world, x, y, z, id, data) VALUES (?, ?, ?, ?, ?, ?)";

    static int x(int i) {
        return i & 1023;
    }

    static int z(int i) {
        return i >> 10;
    }

    static String data(int i, int version) {
        return "{\"energy\":" + (i % 1000) + ",\"v\":" + version + "}";
    }

    /** Writes a database of {@code rows} blocks with sqlite-jdbc, in one transaction. */
    static void writeDatabase(Path file, int rows) throws SQLException {
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + file)) {
            try (Statement s = c.createStatement()) {
                s.execute(CREATE_SQL);
            }
            c.setAutoCommit(false);
            try (PreparedStatement p = c.prepareStatement(UPSERT_SQL)) {
                for (int i = 0; i < rows; i++) {
                    p.setString(1, WORLD);
                    p.setInt(2, x(i));
                    p.setInt(3, 64);
                    p.setInt(4, z(i));
                    p.setString(5, IDS[i & 7]);
                    p.setString(6, data(i, 0));
                    p.addBatch();
                    if ((i & 4095) == 4095) {
                        p.executeBatch();
                    }
                }
                p.executeBatch();
            }
            c.commit();
        }
    }

    static void deleteTree(Path dir) throws Exception {
        if (dir == null || !Files.exists(dir)) {
            return;
        }
        try (Stream<Path> paths = Files.walk(dir)) {
            for (Path p : paths.sorted(Comparator.reverseOrder()).toList()) {
                Files.delete(p);
            }
        }
    }
}
