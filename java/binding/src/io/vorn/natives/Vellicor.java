package io.vorn.natives;

import java.io.IOException;
import java.nio.file.Path;
import java.util.Objects;
import java.util.Optional;

/**
 * libvellicor_ffi from Java: the block store and its SQLite database, the
 * energy network, the tick cycle and the saturating sum.
 *
 * <p>All methods are static and thread-safe; the state lives in the native
 * library, one copy per process, shared by every class loader that loads
 * this class. The library is loaded on the first call (see
 * {@link NativeLibraries} for where it is taken from); a library that cannot
 * be loaded makes every call throw {@link UnsatisfiedLinkError}.
 *
 * <p>Strings cross as UTF-8 whatever the JVM's default charset; an unpaired
 * surrogate becomes '?'. A string argument holding U+0000 is rejected with
 * {@link IllegalArgumentException}, since the library would read it only up
 * to that character. Energy amounts and counters are unsigned 64-bit values
 * held in a long.
 */
public final class Vellicor {
    private Vellicor() {}

    private static final class Holder {
        static final NativeLibraries.Loaded<VellicorCalls> LOADED;
        static final UnsatisfiedLinkError FAILURE;
        static final VellicorCalls CALLS;

        static {
            NativeLibraries.Loaded<VellicorCalls> loaded = null;
            UnsatisfiedLinkError failure = null;
            try {
                loaded = NativeLibraries.load(NativeLibraries.Library.VELLICOR, VellicorCalls.class);
            } catch (UnsatisfiedLinkError e) {
                failure = e;
            }
            LOADED = loaded;
            FAILURE = failure;
            CALLS = loaded == null ? null : loaded.calls();
        }
    }

    static NativeLibraries.Loaded<VellicorCalls> loaded() {
        calls();
        return Holder.LOADED;
    }

    private static VellicorCalls calls() {
        VellicorCalls calls = Holder.CALLS;
        if (calls == null) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError(Holder.FAILURE.getMessage());
            error.initCause(Holder.FAILURE);
            throw error;
        }
        return calls;
    }

    // ---- Tick cycle and energy report ----------------------------------------

    /** Runs one cycle: energy solve, report published, machines ticked. */
    public static TickResult executeTickCycle() {
        return calls().executeTickCycle();
    }

    /** generatedEnergy of the last published report; 0 before the first cycle. */
    public static long lastGeneratedEnergy() {
        return calls().lastGeneratedEnergy();
    }

    /** unmetDemand of the last published report; 0 before the first cycle. */
    public static long lastUnmetDemand() {
        return calls().lastUnmetDemand();
    }

    /** wastedEnergy of the last published report; 0 before the first cycle. */
    public static long lastWastedEnergy() {
        return calls().lastWastedEnergy();
    }

    /**
     * The whole last published report, every field from the same cycle
     * (unlike three getters called one after another); all zeros before the
     * first cycle.
     */
    public static EnergyReport lastEnergyReport() {
        long[] fields = new long[7];
        calls().lastEnergyReport(fields);
        return EnergyReport.of(fields);
    }

    // ---- Energy network -------------------------------------------------------

    /** Sets a generator at (x, y, z), replacing any node there; true when one was replaced. */
    public static boolean setGenerator(int x, int y, int z, long output) {
        return calls().setGenerator(x, y, z, output) != 0;
    }

    /**
     * Sets a capacitor holding stored of capacity, replacing any node there;
     * true when one was replaced. Both are kept as given, stored above
     * capacity included: such a capacitor takes no charge and still gives
     * what it holds in a deficit.
     */
    public static boolean setCapacitor(int x, int y, int z, long capacity, long stored) {
        return calls().setCapacitor(x, y, z, capacity, stored) != 0;
    }

    /** Sets a consumer at (x, y, z), replacing any node there; true when one was replaced. */
    public static boolean setConsumer(int x, int y, int z, long demand) {
        return calls().setConsumer(x, y, z, demand) != 0;
    }

    /** Removes the node at (x, y, z); true when there was one. */
    public static boolean removeEnergyNode(int x, int y, int z) {
        return calls().removeEnergyNode(x, y, z) != 0;
    }

    /** The node at (x, y, z), if any. */
    public static Optional<EnergyNode> energyNode(int x, int y, int z) {
        return Optional.ofNullable(calls().energyNode(x, y, z));
    }

    /** Number of nodes in the energy network. */
    public static long energyNodeCount() {
        return calls().energyNodeCount();
    }

    // ---- Block store -----------------------------------------------------------

    /**
     * Stores or replaces the block at (world, x, y, z) and marks it for the
     * next save. A null data is stored as "". Returns true (the library
     * rejects only input that this binding never passes).
     */
    public static boolean putBlock(String world, int x, int y, int z, String id, String data) {
        byte[] w = Utf8.encode(Objects.requireNonNull(world, "world"), "world");
        byte[] i = Utf8.encode(Objects.requireNonNull(id, "id"), "id");
        byte[] d = data == null ? null : Utf8.encode(data, "data");
        return calls().putBlock(w, x, y, z, i, d) != 0;
    }

    /** Removes the block and marks its row for deletion at the next save; true when it was there. */
    public static boolean removeBlock(String world, int x, int y, int z) {
        return calls().removeBlock(world(world), x, y, z) != 0;
    }

    /** The id of the block at (world, x, y, z), if there is one. */
    public static Optional<String> blockId(String world, int x, int y, int z) {
        return Optional.ofNullable(calls().blockId(world(world), x, y, z));
    }

    /** The data of the block at (world, x, y, z), if there is one. */
    public static Optional<String> blockData(String world, int x, int y, int z) {
        return Optional.ofNullable(calls().blockData(world(world), x, y, z));
    }

    /** Number of blocks in the store. */
    public static long totalBlockCount() {
        return calls().totalBlockCount();
    }

    /** Number of blocks the next save will write or delete. */
    public static long dirtyBlockCount() {
        return calls().dirtyBlockCount();
    }

    private static byte[] world(String world) {
        return Utf8.encode(Objects.requireNonNull(world, "world"), "world");
    }

    // ---- SQLite database ----------------------------------------------------------

    /**
     * Loads every valid row of the database file (created, with its table,
     * if missing) into the store, all or nothing.
     *
     * @return valid rows read, which can exceed the blocks stored: each row
     *     of a key counts, and so does a row skipped because its key was
     *     changed while the load ran
     * @throws IOException when the library reports a failure; the store is unchanged
     */
    public static long loadDatabase(Path file) throws IOException {
        return loadDatabase(Objects.requireNonNull(file, "file").toString());
    }

    /**
     * As {@link #loadDatabase(Path)}, for a path or an SQLite {@code file:}
     * URI given as text.
     */
    public static long loadDatabase(String pathOrUri) throws IOException {
        long rows = calls().loadSqliteDb(Utf8.encode(Objects.requireNonNull(pathOrUri, "path"), "path"));
        if (rows < 0) {
            throw new IOException("load '" + pathOrUri + "' failed");
        }
        return rows;
    }

    /**
     * Writes the blocks marked since the last save, in one transaction; when
     * nothing is marked no file is touched.
     *
     * @return keys written or deleted
     * @throws IOException when the library reports a failure; the file and the marks are unchanged
     */
    public static long saveDatabase(Path file) throws IOException {
        return saveDatabase(Objects.requireNonNull(file, "file").toString());
    }

    /** As {@link #saveDatabase(Path)}, for a path or an SQLite {@code file:} URI given as text. */
    public static long saveDatabase(String pathOrUri) throws IOException {
        long rows = calls().saveSqliteDb(Utf8.encode(Objects.requireNonNull(pathOrUri, "path"), "path"));
        if (rows < 0) {
            throw new IOException("save '" + pathOrUri + "' failed");
        }
        return rows;
    }

    // ---- Numeric services -------------------------------------------------------------

    /**
     * Sum of the values in order, clamped to the int range after every
     * addition; null or no values give 0. Below a few hundred values a Java
     * loop is faster than the call.
     */
    public static int sumSaturating(int... values) {
        if (values == null || values.length == 0) {
            return 0;
        }
        return calls().sumSaturating(values, values.length);
    }
}
