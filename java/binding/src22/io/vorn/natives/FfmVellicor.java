package io.vorn.natives;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_LONG;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.MemoryLayout;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.SegmentAllocator;
import java.lang.foreign.StructLayout;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.nio.file.Path;

/**
 * libvellicor_ffi through the foreign function API; no JNA needed. The
 * database calls, the tick cycle and the energy setters may wait on locks or
 * files, so they are ordinary downcalls; the rest are critical (see Ffm).
 */
final class FfmVellicor implements VellicorCalls {
    private static SymbolLookup lookup;

    FfmVellicor(Path file) {
        SymbolLookup opened = Ffm.open(file);
        synchronized (FfmVellicor.class) {
            lookup = opened;
        }
        Handles.FREE.type(); // binds the core exports now, so a missing one fails the load
    }

    private static SymbolLookup lookup() {
        synchronized (FfmVellicor.class) {
            return lookup;
        }
    }

    static final StructLayout TICK_CYCLE_RESULT = MemoryLayout.structLayout(
            JAVA_LONG.withName("tick_index"), JAVA_LONG.withName("machines_ticked"));

    private static final class Handles {
        static final MethodHandle FREE = Ffm.bind(lookup(), "vellicor_free_string",
                FunctionDescriptor.ofVoid(JAVA_LONG), Ffm.CRITICAL);
        static final MethodHandle TICK = Ffm.bind(lookup(), "vellicor_execute_tick_cycle",
                FunctionDescriptor.of(TICK_CYCLE_RESULT));
        static final MethodHandle BLOCK_COUNT = counter("vellicor_get_total_block_count");
        static final MethodHandle GENERATED = counter("vellicor_last_generated_energy");
        static final MethodHandle UNMET = counter("vellicor_last_unmet_demand");
        static final MethodHandle WASTED = counter("vellicor_last_wasted_energy");
        static final MethodHandle DIRTY = counter("vellicor_get_dirty_block_count");
        static final MethodHandle SUM = Ffm.bind(lookup(), "vellicor_sum_saturating",
                FunctionDescriptor.of(JAVA_INT, ADDRESS, JAVA_LONG), Ffm.CRITICAL);
        static final MethodHandle PUT = Ffm.bind(lookup(), "vellicor_put_block",
                FunctionDescriptor.of(JAVA_INT, ADDRESS, JAVA_INT, JAVA_INT, JAVA_INT, ADDRESS, ADDRESS),
                Ffm.CRITICAL);
        static final MethodHandle REMOVE = Ffm.bind(lookup(), "vellicor_remove_block",
                FunctionDescriptor.of(JAVA_INT, ADDRESS, JAVA_INT, JAVA_INT, JAVA_INT), Ffm.CRITICAL);
        static final MethodHandle GET_ID = Ffm.bind(lookup(), "vellicor_get_block_id",
                FunctionDescriptor.of(JAVA_LONG, ADDRESS, JAVA_INT, JAVA_INT, JAVA_INT), Ffm.CRITICAL);
        static final MethodHandle GET_DATA = Ffm.bind(lookup(), "vellicor_get_block_data",
                FunctionDescriptor.of(JAVA_LONG, ADDRESS, JAVA_INT, JAVA_INT, JAVA_INT), Ffm.CRITICAL);
        static final MethodHandle LOAD = Ffm.bind(lookup(), "vellicor_load_sqlite_db",
                FunctionDescriptor.of(JAVA_LONG, ADDRESS));
        static final MethodHandle SAVE = Ffm.bind(lookup(), "vellicor_save_sqlite_db",
                FunctionDescriptor.of(JAVA_LONG, ADDRESS));

        private static MethodHandle counter(String name) {
            return Ffm.bind(lookup(), name, FunctionDescriptor.of(JAVA_LONG), Ffm.CRITICAL);
        }
    }

    /** The energy exports, bound on first use so that a library without them still serves every other call. */
    private static final class Energy {
        static final MethodHandle SET_GENERATOR = Ffm.bind(lookup(), "vellicor_set_generator",
                FunctionDescriptor.of(JAVA_INT, JAVA_INT, JAVA_INT, JAVA_INT, JAVA_LONG));
        static final MethodHandle SET_CAPACITOR = Ffm.bind(lookup(), "vellicor_set_capacitor",
                FunctionDescriptor.of(JAVA_INT, JAVA_INT, JAVA_INT, JAVA_INT, JAVA_LONG, JAVA_LONG));
        static final MethodHandle SET_CONSUMER = Ffm.bind(lookup(), "vellicor_set_consumer",
                FunctionDescriptor.of(JAVA_INT, JAVA_INT, JAVA_INT, JAVA_INT, JAVA_LONG));
        static final MethodHandle REMOVE = Ffm.bind(lookup(), "vellicor_remove_energy_node",
                FunctionDescriptor.of(JAVA_INT, JAVA_INT, JAVA_INT, JAVA_INT));
        static final MethodHandle GET = Ffm.bind(lookup(), "vellicor_get_energy_node",
                FunctionDescriptor.of(JAVA_INT, JAVA_INT, JAVA_INT, JAVA_INT, ADDRESS, ADDRESS, ADDRESS));
        static final MethodHandle COUNT = Ffm.bind(lookup(), "vellicor_get_energy_node_count",
                FunctionDescriptor.of(JAVA_LONG));
        static final MethodHandle REPORT = Ffm.bind(lookup(), "vellicor_last_energy_report",
                FunctionDescriptor.ofVoid(ADDRESS), Ffm.CRITICAL);
    }

    private static long counter(MethodHandle handle) {
        try {
            return (long) handle.invokeExact();
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public TickResult executeTickCycle() {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment r = (MemorySegment) Handles.TICK.invokeExact((SegmentAllocator) arena);
            return new TickResult(r.get(JAVA_LONG, 0), r.get(JAVA_LONG, 8));
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public long totalBlockCount() {
        return counter(Handles.BLOCK_COUNT);
    }

    @Override
    public long lastGeneratedEnergy() {
        return counter(Handles.GENERATED);
    }

    @Override
    public long lastUnmetDemand() {
        return counter(Handles.UNMET);
    }

    @Override
    public long lastWastedEnergy() {
        return counter(Handles.WASTED);
    }

    @Override
    public void lastEnergyReport(long[] out) {
        try {
            Energy.REPORT.invokeExact(MemorySegment.ofArray(out));
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public int sumSaturating(int[] values, int count) {
        try {
            return (int) Handles.SUM.invokeExact(MemorySegment.ofArray(values), (long) count);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public int putBlock(byte[] world, int x, int y, int z, byte[] id, byte[] data) {
        try {
            return (int) Handles.PUT.invokeExact(MemorySegment.ofArray(world), x, y, z, MemorySegment.ofArray(id),
                    Ffm.ofNullable(data));
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public int removeBlock(byte[] world, int x, int y, int z) {
        try {
            return (int) Handles.REMOVE.invokeExact(MemorySegment.ofArray(world), x, y, z);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public String blockId(byte[] world, int x, int y, int z) {
        try {
            return Ffm.take((long) Handles.GET_ID.invokeExact(MemorySegment.ofArray(world), x, y, z), Handles.FREE);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public String blockData(byte[] world, int x, int y, int z) {
        try {
            return Ffm.take((long) Handles.GET_DATA.invokeExact(MemorySegment.ofArray(world), x, y, z),
                    Handles.FREE);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public long dirtyBlockCount() {
        return counter(Handles.DIRTY);
    }

    /** An ordinary downcall cannot take a heap segment: the path is copied to native memory. */
    private static long database(MethodHandle handle, byte[] path) {
        try (Arena arena = Arena.ofConfined()) {
            return (long) handle.invokeExact(arena.allocateFrom(JAVA_BYTE, path));
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public long loadSqliteDb(byte[] path) {
        return database(Handles.LOAD, path);
    }

    @Override
    public long saveSqliteDb(byte[] path) {
        return database(Handles.SAVE, path);
    }

    @Override
    public int setGenerator(int x, int y, int z, long output) {
        try {
            return (int) Energy.SET_GENERATOR.invokeExact(x, y, z, output);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public int setCapacitor(int x, int y, int z, long capacity, long stored) {
        try {
            return (int) Energy.SET_CAPACITOR.invokeExact(x, y, z, capacity, stored);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public int setConsumer(int x, int y, int z, long demand) {
        try {
            return (int) Energy.SET_CONSUMER.invokeExact(x, y, z, demand);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public int removeEnergyNode(int x, int y, int z) {
        try {
            return (int) Energy.REMOVE.invokeExact(x, y, z);
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public EnergyNode energyNode(int x, int y, int z) {
        try (Arena arena = Arena.ofConfined()) {
            MemorySegment kind = arena.allocate(JAVA_INT);
            MemorySegment amount = arena.allocate(JAVA_LONG);
            MemorySegment stored = arena.allocate(JAVA_LONG);
            if ((int) Energy.GET.invokeExact(x, y, z, kind, amount, stored) == 0) {
                return null;
            }
            return new EnergyNode(EnergyNodeKind.fromCode(kind.get(JAVA_INT, 0)), amount.get(JAVA_LONG, 0),
                    stored.get(JAVA_LONG, 0));
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }

    @Override
    public long energyNodeCount() {
        try {
            return (long) Energy.COUNT.invokeExact();
        } catch (Throwable t) {
            throw Ffm.rethrow(t);
        }
    }
}
