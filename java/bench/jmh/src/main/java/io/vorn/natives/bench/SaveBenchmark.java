package io.vorn.natives.bench;

import io.vorn.natives.Vellicor;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.util.concurrent.TimeUnit;
import org.openjdk.jmh.annotations.Benchmark;
import org.openjdk.jmh.annotations.BenchmarkMode;
import org.openjdk.jmh.annotations.Fork;
import org.openjdk.jmh.annotations.Level;
import org.openjdk.jmh.annotations.Measurement;
import org.openjdk.jmh.annotations.Mode;
import org.openjdk.jmh.annotations.OutputTimeUnit;
import org.openjdk.jmh.annotations.Scope;
import org.openjdk.jmh.annotations.Setup;
import org.openjdk.jmh.annotations.State;
import org.openjdk.jmh.annotations.TearDown;
import org.openjdk.jmh.annotations.Warmup;

/**
 * Saving 100,000 changed blocks of a 1,000,000-block database, beside
 * sqlite-jdbc writing the same changed rows in one transaction. The changes
 * are made before each measured save, outside the time.
 */
@State(Scope.Benchmark)
@BenchmarkMode(Mode.SingleShotTime)
@OutputTimeUnit(TimeUnit.MILLISECONDS)
@Warmup(iterations = 2)
@Measurement(iterations = 7)
@Fork(value = 1, jvmArgsAppend = {"--enable-native-access=ALL-UNNAMED", "-Xms2g", "-Xmx2g"})
public class SaveBenchmark {
    static final int ROWS = 1_000_000;
    static final int CHANGED = 100_000;
    static final int STRIDE = ROWS / CHANGED;

    Path dir;
    Path bindingFile;
    Path jdbcFile;
    int version;
    final BenchData.Key[] changedKeys = new BenchData.Key[CHANGED];
    final BenchData.Block[] changedBlocks = new BenchData.Block[CHANGED];

    @Setup
    public void setUp() throws Exception {
        dir = Files.createTempDirectory("vorn-jmh-save");
        bindingFile = dir.resolve("binding.db");
        jdbcFile = dir.resolve("jdbc.db");
        BenchData.writeDatabase(bindingFile, ROWS);
        Files.copy(bindingFile, jdbcFile);
        Vellicor.loadDatabase(bindingFile);
    }

    /** The same 100,000 blocks change before every save, to new data each time. */
    @Setup(Level.Invocation)
    public void change() {
        version++;
        for (int k = 0; k < CHANGED; k++) {
            int i = k * STRIDE;
            String id = BenchData.IDS[i & 7];
            String data = BenchData.data(i, version);
            Vellicor.putBlock(BenchData.WORLD, BenchData.x(i), 64, BenchData.z(i), id, data);
            changedKeys[k] = new BenchData.Key(BenchData.WORLD, BenchData.x(i), 64, BenchData.z(i));
            changedBlocks[k] = new BenchData.Block(id, data);
        }
    }

    @TearDown
    public void tearDown() throws Exception {
        BenchData.deleteTree(dir);
    }

    @Benchmark
    public long binding() throws Exception {
        long rows = Vellicor.saveDatabase(bindingFile);
        if (rows != CHANGED) {
            throw new IllegalStateException("saved " + rows + " rows");
        }
        return rows;
    }

    @Benchmark
    public int plainJava() throws Exception {
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + jdbcFile)) {
            c.setAutoCommit(false);
            try (PreparedStatement p = c.prepareStatement(BenchData.UPSERT_SQL)) {
                for (int k = 0; k < CHANGED; k++) {
                    BenchData.Key key = changedKeys[k];
                    p.setString(1, key.world());
                    p.setInt(2, key.x());
                    p.setInt(3, key.y());
                    p.setInt(4, key.z());
                    p.setString(5, changedBlocks[k].id());
                    p.setString(6, changedBlocks[k].data());
                    p.addBatch();
                }
                p.executeBatch();
            }
            c.commit();
        }
        return CHANGED;
    }
}
