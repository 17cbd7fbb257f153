package io.vorn.natives.bench;

import io.vorn.natives.Vellicor;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.Statement;
import java.util.HashMap;
import java.util.concurrent.TimeUnit;
import org.openjdk.jmh.annotations.Benchmark;
import org.openjdk.jmh.annotations.BenchmarkMode;
import org.openjdk.jmh.annotations.Fork;
import org.openjdk.jmh.annotations.Measurement;
import org.openjdk.jmh.annotations.Mode;
import org.openjdk.jmh.annotations.OutputTimeUnit;
import org.openjdk.jmh.annotations.Scope;
import org.openjdk.jmh.annotations.Setup;
import org.openjdk.jmh.annotations.State;
import org.openjdk.jmh.annotations.TearDown;
import org.openjdk.jmh.annotations.Warmup;

/**
 * Loading a database of 1,000,000 blocks, beside sqlite-jdbc reading the
 * same file into a HashMap. One load per measured iteration.
 */
@State(Scope.Benchmark)
@BenchmarkMode(Mode.SingleShotTime)
@OutputTimeUnit(TimeUnit.MILLISECONDS)
@Warmup(iterations = 2)
@Measurement(iterations = 7)
@Fork(value = 1, jvmArgsAppend = {"--enable-native-access=ALL-UNNAMED", "-Xms3g", "-Xmx3g"})
public class LoadBenchmark {
    static final int ROWS = 1_000_000;

    Path dir;
    Path file;

    @Setup
    public void setUp() throws Exception {
        dir = Files.createTempDirectory("vorn-jmh-load");
        file = dir.resolve("blocks.db");
        BenchData.writeDatabase(file, ROWS);
    }

    @TearDown
    public void tearDown() throws Exception {
        BenchData.deleteTree(dir);
    }

    @Benchmark
    public long binding() throws Exception {
        long rows = Vellicor.loadDatabase(file);
        if (rows != ROWS) {
            throw new IllegalStateException("loaded " + rows + " rows");
        }
        return rows;
    }

    @Benchmark
    public HashMap<BenchData.Key, BenchData.Block> plainJava() throws Exception {
        HashMap<BenchData.Key, BenchData.Block> blocks = new HashMap<>();
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + file);
             Statement s = c.createStatement();
             ResultSet r = s.executeQuery(BenchData.SELECT_SQL)) {
            while (r.next()) {
                blocks.put(new BenchData.Key(r.getString(1), r.getInt(2), r.getInt(3), r.getInt(4)),
                        new BenchData.Block(r.getString(5), r.getString(6)));
            }
        }
        if (blocks.size() != ROWS) {
            throw new IllegalStateException("read " + blocks.size() + " rows");
        }
        return blocks;
    }
}
