package io.vorn.natives;

import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.NativeLibrary;
import com.sun.jna.Pointer;
import com.sun.jna.Structure;
import java.nio.file.Path;

/**
 * libvellicor_ffi through JNA. Calls are direct-mapped static natives: byte
 * arrays for strings, and a returned char * taken as a long so that a NULL
 * answer costs no object. Only the tick cycle, which returns a struct by
 * value, goes through an interface mapping.
 */
final class JnaVellicor implements VellicorCalls {
    private static NativeLibrary library;
    private final TickLibrary tick;

    JnaVellicor(Path file) {
        NativeLibrary lib = NativeLibrary.getInstance(file.toString());
        synchronized (JnaVellicor.class) {
            library = lib;
        }
        Native.register(Direct.class, lib);
        tick = Native.load(file.toString(), TickLibrary.class);
    }

    /** The C struct TickCycleResult. */
    @Structure.FieldOrder({"tickIndex", "machinesTicked"})
    public static class TickCycleResult extends Structure implements Structure.ByValue {
        public long tickIndex;
        public long machinesTicked;
    }

    interface TickLibrary extends Library {
        TickCycleResult vellicor_execute_tick_cycle();
    }

    static final class Direct {
        private Direct() {}

        static native long vellicor_get_total_block_count();

        static native long vellicor_last_generated_energy();

        static native long vellicor_last_unmet_demand();

        static native long vellicor_last_wasted_energy();

        static native void vellicor_free_string(long s);

        static native int vellicor_sum_saturating(int[] values, long count);

        static native int vellicor_put_block(byte[] world, int x, int y, int z, byte[] id, byte[] data);

        static native int vellicor_remove_block(byte[] world, int x, int y, int z);

        static native long vellicor_get_block_id(byte[] world, int x, int y, int z);

        static native long vellicor_get_block_data(byte[] world, int x, int y, int z);

        static native long vellicor_get_dirty_block_count();

        static native long vellicor_load_sqlite_db(byte[] path);

        static native long vellicor_save_sqlite_db(byte[] path);
    }

    /**
     * The energy exports, bound on first use so that a library without them
     * still serves every other call.
     */
    static final class Energy {
        private Energy() {}

        static {
            NativeLibrary lib;
            synchronized (JnaVellicor.class) {
                lib = library;
            }
            Native.register(Energy.class, lib);
        }

        static native int vellicor_set_generator(int x, int y, int z, long output);

        static native int vellicor_set_capacitor(int x, int y, int z, long capacity, long stored);

        static native int vellicor_set_consumer(int x, int y, int z, long demand);

        static native int vellicor_remove_energy_node(int x, int y, int z);

        static native int vellicor_get_energy_node(int x, int y, int z, int[] kind, long[] amount, long[] stored);

        static native long vellicor_get_energy_node_count();

        static native void vellicor_last_energy_report(long[] out);
    }

    /** Copies and releases a string the library returned; 0 is no string. */
    private static String take(long address) {
        if (address == 0) {
            return null;
        }
        try {
            return new Pointer(address).getString(0, "UTF-8");
        } finally {
            Direct.vellicor_free_string(address);
        }
    }

    @Override
    public TickResult executeTickCycle() {
        TickCycleResult r = tick.vellicor_execute_tick_cycle();
        return new TickResult(r.tickIndex, r.machinesTicked);
    }

    @Override
    public long totalBlockCount() {
        return Direct.vellicor_get_total_block_count();
    }

    @Override
    public long lastGeneratedEnergy() {
        return Direct.vellicor_last_generated_energy();
    }

    @Override
    public long lastUnmetDemand() {
        return Direct.vellicor_last_unmet_demand();
    }

    @Override
    public long lastWastedEnergy() {
        return Direct.vellicor_last_wasted_energy();
    }

    @Override
    public void lastEnergyReport(long[] out) {
        Energy.vellicor_last_energy_report(out);
    }

    @Override
    public int sumSaturating(int[] values, int count) {
        return Direct.vellicor_sum_saturating(values, count);
    }

    @Override
    public int putBlock(byte[] world, int x, int y, int z, byte[] id, byte[] data) {
        return Direct.vellicor_put_block(world, x, y, z, id, data);
    }

    @Override
    public int removeBlock(byte[] world, int x, int y, int z) {
        return Direct.vellicor_remove_block(world, x, y, z);
    }

    @Override
    public String blockId(byte[] world, int x, int y, int z) {
        return take(Direct.vellicor_get_block_id(world, x, y, z));
    }

    @Override
    public String blockData(byte[] world, int x, int y, int z) {
        return take(Direct.vellicor_get_block_data(world, x, y, z));
    }

    @Override
    public long dirtyBlockCount() {
        return Direct.vellicor_get_dirty_block_count();
    }

    @Override
    public long loadSqliteDb(byte[] path) {
        return Direct.vellicor_load_sqlite_db(path);
    }

    @Override
    public long saveSqliteDb(byte[] path) {
        return Direct.vellicor_save_sqlite_db(path);
    }

    @Override
    public int setGenerator(int x, int y, int z, long output) {
        return Energy.vellicor_set_generator(x, y, z, output);
    }

    @Override
    public int setCapacitor(int x, int y, int z, long capacity, long stored) {
        return Energy.vellicor_set_capacitor(x, y, z, capacity, stored);
    }

    @Override
    public int setConsumer(int x, int y, int z, long demand) {
        return Energy.vellicor_set_consumer(x, y, z, demand);
    }

    @Override
    public int removeEnergyNode(int x, int y, int z) {
        return Energy.vellicor_remove_energy_node(x, y, z);
    }

    @Override
    public EnergyNode energyNode(int x, int y, int z) {
        int[] kind = new int[1];
        long[] amount = new long[1];
        long[] stored = new long[1];
        if (Energy.vellicor_get_energy_node(x, y, z, kind, amount, stored) == 0) {
            return null;
        }
        return new EnergyNode(EnergyNodeKind.fromCode(kind[0]), amount[0], stored[0]);
    }

    @Override
    public long energyNodeCount() {
        return Energy.vellicor_get_energy_node_count();
    }
}
