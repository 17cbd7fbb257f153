package io.vorn.natives;

import java.io.IOException;
import java.nio.file.Path;
import java.util.Objects;
import java.util.Optional;

/**
 * libvellicor_ffi from Java: the block store and its SQLite database, the
 * energy network, the tick cycle, the saturating sum and the market price.
 *
 * <p>All methods are static and thread-safe; the state lives in the native
 * library, one copy per process, shared by every class loader that loads
 * this class. The libraries are loaded on the first call (see
 * {@link NativeLibraries}); when they cannot be loaded every call throws
 * {@link UnsatisfiedLinkError}.
 *
 * <p>Strings cross as UTF-8 whatever the JVM's default charset. What the
 * store keeps (world, id, data) must be text UTF-8 can carry unchanged: a
 * string holding an unpaired surrogate or U+0000 is refused with
 * {@link IllegalArgumentException}, so that two different strings never
 * become one key and nothing comes back altered. Energy amounts and counters
 * are unsigned 64-bit values held in a long.
 */
public final class Vellicor {
    private Vellicor() {}

    // ---- Tick cycle and energy report ----------------------------------------

    /** Runs one cycle: energy solve, report published, machines ticked. */
    public static TickResult executeTickCycle() {
        NativeLibraries.ensureLoaded();
        long[] out = new long[2];
        VellicorNative.vellicor_execute_tick_cycle(out);
        return new TickResult(out[0], out[1]);
    }

    /** generatedEnergy of the last published report; 0 before the first cycle. */
    public static long lastGeneratedEnergy() {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_last_generated_energy();
    }

    /** unmetDemand of the last published report; 0 before the first cycle. */
    public static long lastUnmetDemand() {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_last_unmet_demand();
    }

    /** wastedEnergy of the last published report; 0 before the first cycle. */
    public static long lastWastedEnergy() {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_last_wasted_energy();
    }

    /**
     * The whole last published report, every field from the same cycle
     * (unlike three getters called one after another); all zeros before the
     * first cycle.
     */
    public static EnergyReport lastEnergyReport() {
        NativeLibraries.ensureLoaded();
        long[] fields = new long[7];
        VellicorNative.vellicor_last_energy_report(fields);
        return EnergyReport.of(fields);
    }

    // ---- Energy network -------------------------------------------------------

    /** Sets a generator at (x, y, z), replacing any node there; true when one was replaced. */
    public static boolean setGenerator(int x, int y, int z, long output) {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_set_generator(x, y, z, output) != 0;
    }

    /** Sets a capacitor holding stored of capacity, replacing any node there; true when one was replaced. */
    public static boolean setCapacitor(int x, int y, int z, long capacity, long stored) {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_set_capacitor(x, y, z, capacity, stored) != 0;
    }

    /** Sets a consumer at (x, y, z), replacing any node there; true when one was replaced. */
    public static boolean setConsumer(int x, int y, int z, long demand) {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_set_consumer(x, y, z, demand) != 0;
    }

    /** Removes the node at (x, y, z); true when there was one. */
    public static boolean removeEnergyNode(int x, int y, int z) {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_remove_energy_node(x, y, z) != 0;
    }

    /** The node at (x, y, z), if any. */
    public static Optional<EnergyNode> energyNode(int x, int y, int z) {
        NativeLibraries.ensureLoaded();
        long[] out = new long[3];
        if (VellicorNative.vellicor_get_energy_node(x, y, z, out) == 0) {
            return Optional.empty();
        }
        return Optional.of(new EnergyNode(EnergyNodeKind.fromCode((int) out[0]), out[1], out[2]));
    }

    /** Number of nodes in the energy network. */
    public static long energyNodeCount() {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_get_energy_node_count();
    }

    // ---- Block store -----------------------------------------------------------

    /**
     * Stores or replaces the block at (world, x, y, z) and marks it for the
     * next save. A null data is stored as "". Returns true (the library
     * refuses only input this binding never passes).
     *
     * @throws IllegalArgumentException when world, id or data holds an
     *         unpaired surrogate or U+0000
     */
    public static boolean putBlock(String world, int x, int y, int z, String id, String data) {
        Objects.requireNonNull(world, "world");
        Objects.requireNonNull(id, "id");
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_put_block(world, x, y, z, id, data) != 0;
    }

    /**
     * Removes the block and marks its row for deletion at the next save; true when it was there.
     *
     * @throws IllegalArgumentException when world holds an unpaired surrogate or U+0000
     */
    public static boolean removeBlock(String world, int x, int y, int z) {
        Objects.requireNonNull(world, "world");
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_remove_block(world, x, y, z) != 0;
    }

    /**
     * The id of the block at (world, x, y, z), if there is one.
     *
     * @throws IllegalArgumentException when world holds an unpaired surrogate or U+0000
     */
    public static Optional<String> blockId(String world, int x, int y, int z) {
        Objects.requireNonNull(world, "world");
        NativeLibraries.ensureLoaded();
        return Optional.ofNullable(VellicorNative.vellicor_get_block_id(world, x, y, z));
    }

    /**
     * The data of the block at (world, x, y, z), if there is one.
     *
     * @throws IllegalArgumentException when world holds an unpaired surrogate or U+0000
     */
    public static Optional<String> blockData(String world, int x, int y, int z) {
        Objects.requireNonNull(world, "world");
        NativeLibraries.ensureLoaded();
        return Optional.ofNullable(VellicorNative.vellicor_get_block_data(world, x, y, z));
    }

    /** Number of blocks in the store. */
    public static long totalBlockCount() {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_get_total_block_count();
    }

    /** Number of blocks the next save will write or delete. */
    public static long dirtyBlockCount() {
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_get_dirty_block_count();
    }

    // ---- SQLite database ----------------------------------------------------------

    /**
     * Loads every valid row of the database file (created, with its table,
     * if missing) into the store, all or nothing. The file is exactly the one
     * the path names: made absolute, in the JVM's own file-name encoding (a
     * folder Java created under a Latin-1 file-name encoding is found), and
     * never read as an SQLite URI.
     *
     * @return rows loaded
     * @throws IllegalArgumentException when the path is not of the default file system
     * @throws IOException when the library reports a failure; the store is unchanged
     */
    public static long loadDatabase(Path file) throws IOException {
        byte[] name = FileNames.of(file);
        NativeLibraries.ensureLoaded();
        return checked(VellicorNative.vellicor_load_sqlite_db(name), "load", file.toString());
    }

    /**
     * As {@link #loadDatabase(Path)}, for a path or an SQLite {@code file:}
     * URI given as text, sent as UTF-8 and read by SQLite as it reads any
     * file name: relative to the working directory, a URI when it begins with
     * {@code file:}.
     *
     * @throws IllegalArgumentException when the text holds an unpaired surrogate or U+0000
     */
    public static long loadDatabase(String pathOrUri) throws IOException {
        byte[] name = FileNames.utf8(Objects.requireNonNull(pathOrUri, "path"), "path");
        NativeLibraries.ensureLoaded();
        return checked(VellicorNative.vellicor_load_sqlite_db(name), "load", pathOrUri);
    }

    /**
     * Writes the blocks marked since the last save, in one transaction; when
     * nothing is marked no file is touched. The path names its file as for
     * {@link #loadDatabase(Path)}.
     *
     * @return keys written or deleted
     * @throws IllegalArgumentException when the path is not of the default file system
     * @throws IOException when the library reports a failure; the file and the marks are unchanged
     */
    public static long saveDatabase(Path file) throws IOException {
        byte[] name = FileNames.of(file);
        NativeLibraries.ensureLoaded();
        return checked(VellicorNative.vellicor_save_sqlite_db(name), "save", file.toString());
    }

    /** As {@link #saveDatabase(Path)}, for a path or an SQLite {@code file:} URI given as text. */
    public static long saveDatabase(String pathOrUri) throws IOException {
        byte[] name = FileNames.utf8(Objects.requireNonNull(pathOrUri, "path"), "path");
        NativeLibraries.ensureLoaded();
        return checked(VellicorNative.vellicor_save_sqlite_db(name), "save", pathOrUri);
    }

    private static long checked(long rows, String operation, String path) throws IOException {
        if (rows < 0) {
            throw new IOException(operation + " '" + path + "' failed");
        }
        return rows;
    }

    // ---- Numeric services -------------------------------------------------------------

    /**
     * Sum of the values in order, clamped to the int range after every
     * addition; null or no values give 0. Below a few dozen values a Java
     * loop is as fast as the call.
     */
    public static int sumSaturating(int... values) {
        if (values == null || values.length == 0) {
            return 0;
        }
        NativeLibraries.ensureLoaded();
        return VellicorNative.vellicor_sum_saturating(values);
    }

    /**
     * The market price, in whole hundredths and never below 0.01: the base
     * price times a multiplier built from the demand/supply ratio, the traded
     * volume and the global factor, clamped to [minMultiplier, maxMultiplier].
     * A negative or NaN demand counts as 0, a supply below 1 or NaN as 1, a
     * NaN volumeCap as no cap, a negative volume as 0; any NaN reaching the
     * rounding gives 0.01. Meant for minMultiplier &lt;= maxMultiplier, neither
     * NaN (otherwise the multiplier ends up as maxMultiplier, and a NaN bound
     * clamps nothing). The same bits on every machine.
     */
    public static double marketPrice(double basePrice, double marketDemand, double marketSupply,
            double minMultiplier, double maxMultiplier, double volumeWeight, double volumeCap,
            double globalMultiplier, long volume) {
        NativeLibraries.ensureLoaded();
        return EngineJniNative.VornNativeEngine_nativeCalculateMarketPrice(basePrice, marketDemand, marketSupply,
                minMultiplier, maxMultiplier, volumeWeight, volumeCap, globalMultiplier, volume);
    }

    /** Version of the library's JNI interface (VornNativeEngine.nativeAbiVersion): 1. */
    public static int jniAbiVersion() {
        NativeLibraries.ensureLoaded();
        return EngineJniNative.VornNativeEngine_nativeAbiVersion();
    }
}
