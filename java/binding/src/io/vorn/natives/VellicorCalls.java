package io.vorn.natives;

/**
 * The C exports of libvellicor_ffi as one back-end (JNA or the foreign
 * function API) binds them. Strings arrive already encoded as NUL-terminated
 * UTF-8; returned strings are copied and released before the call returns.
 */
interface VellicorCalls {
    TickResult executeTickCycle();

    long totalBlockCount();

    long lastGeneratedEnergy();

    long lastUnmetDemand();

    long lastWastedEnergy();

    /** Fills all seven fields in the order of {@link EnergyReport}. */
    void lastEnergyReport(long[] out);

    int sumSaturating(int[] values, int count);

    int putBlock(byte[] world, int x, int y, int z, byte[] id, byte[] data);

    int removeBlock(byte[] world, int x, int y, int z);

    /** The id, or null when there is no block. */
    String blockId(byte[] world, int x, int y, int z);

    /** The data, or null when there is no block. */
    String blockData(byte[] world, int x, int y, int z);

    long dirtyBlockCount();

    long loadSqliteDb(byte[] path);

    long saveSqliteDb(byte[] path);

    int setGenerator(int x, int y, int z, long output);

    int setCapacitor(int x, int y, int z, long capacity, long stored);

    int setConsumer(int x, int y, int z, long demand);

    int removeEnergyNode(int x, int y, int z);

    /** The node, or null when there is none. */
    EnergyNode energyNode(int x, int y, int z);

    long energyNodeCount();
}
