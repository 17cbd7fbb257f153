/*
 * libvellicor_ffi: block storage with its SQLite database, the energy
 * network and the tick cycle, and numeric services for the block-machine
 * plugin of a Java game server.
 *
 * Conventions that hold for every function below unless its own comment
 * says otherwise:
 *
 *  1. Threads. Any function may be called from any thread at any time,
 *     concurrently with any other, including itself. Nothing serialises
 *     whole calls; a call takes only locks of its own, and none is held
 *     across its return. No thread of the library outlives a call: a load
 *     may read the file on the calling thread while one helper thread
 *     stores the rows, and joins it before returning (it loads on the
 *     calling thread alone when no thread can be started).
 *
 *  2. State. All state lives in process-wide singletons (the block store,
 *     the energy network, the tick counter, the last energy report), each
 *     created by the first call that needs it and never reset or destroyed:
 *     it ends with the process. There is no initialisation or shutdown
 *     call. Loading the library creates no singleton; it only installs the
 *     library's private out-of-memory handler (see 6).
 *
 *  3. Strings in. A `const char *` argument is a NUL-terminated string that
 *     must be valid UTF-8 (no surrogates, no overlong forms). NULL or bytes
 *     that are not valid UTF-8 give the fixed result the function states,
 *     and change nothing. The library keeps no pointer passed in after the
 *     call returns.
 *
 *  4. Strings out. A returned `char *` is a new NUL-terminated UTF-8 string
 *     that the caller owns: release it, exactly once, with
 *     vellicor_free_string of this library. NULL means there is no answer
 *     and needs no release.
 *
 *  5. Out-pointers. A NULL out-pointer is allowed: that output is skipped.
 *
 *  6. Failure. No function throws, unwinds, logs, reports through errno or
 *     keeps a message: expected bad input gets the fixed result stated beside each
 *     function (-1 from the database functions, 0 from counters and
 *     predicates, NULL from string functions), and the cause of a failure
 *     is not reported or kept. An internal failure (memory exhausted, a
 *     broken invariant) ends the process at once by SIGABRT, writing
 *     nothing, before any half-made change can be seen.
 *
 *  7. Numbers. Block coordinates are signed 32-bit. Energy amounts are
 *     unsigned 64-bit energy units; sums of them saturate at UINT64_MAX
 *     instead of wrapping. Results documented as 1 or 0 are exactly 1 or 0.
 *
 *  8. Keys. A block is keyed by (world, x, y, z); world names compare byte
 *     for byte (letter case matters, no normalisation). An energy node is
 *     keyed by (x, y, z) alone: the network has no worlds.
 */
#ifndef VELLICOR_FFI_H
#define VELLICOR_FFI_H

#include <stddef.h>
#include <stdint.h>

#if defined(VELLICOR_FFI_BUILD)
#define VELLICOR_API __attribute__((visibility("default")))
#else
#define VELLICOR_API
#endif

#ifdef __cplusplus
#define VELLICOR_NOEXCEPT noexcept
extern "C" {
#else
#define VELLICOR_NOEXCEPT
#endif

/* ==== Tick cycle and energy report ======================================== */

/* Result of one tick cycle, returned by value. */
typedef struct TickCycleResult {
  uint64_t tick_index;      /* tick counter before this cycle: 0 for the first cycle */
  uint64_t machines_ticked; /* blocks in the store when the cycle counted them */
} TickCycleResult;

/* Totals of one energy solve. In every report
 * delivered_energy + unmet_demand == total_demand. When supply covers demand,
 * delivered_energy == total_demand, charged_energy + wasted_energy ==
 * generated_energy - total_demand, and discharged_energy == unmet_demand == 0;
 * otherwise charged_energy == wasted_energy == 0. */
typedef struct VellicorEnergyReport {
  uint64_t generated_energy;  /* sum of generator outputs (saturating) */
  uint64_t total_demand;      /* sum of consumer demands (saturating) */
  uint64_t delivered_energy;  /* energy that reached consumers */
  uint64_t charged_energy;    /* surplus put into capacitors */
  uint64_t discharged_energy; /* energy drawn from capacitors to cover a deficit */
  uint64_t wasted_energy;     /* surplus that no capacitor could take */
  uint64_t unmet_demand;      /* deficit left after every capacitor was drained */
} VellicorEnergyReport;

/* Runs one tick cycle, in this order: one energy solve over the network
 * (generator output serves consumer demand; a surplus charges capacitors, a
 * deficit drains them, greedily in the network's internal order, which
 * differs from process to process), the solve's report published as the last
 * report, then the tick counter advanced and the stored blocks counted.
 * Returns the counter before this cycle advanced it (distinct for concurrent
 * cycles) and the block count (each shard of the store counted at its own
 * moment, so blocks put or removed meanwhile may or may not be included).
 * Capacitor levels carry over to the next cycle. Never fails. Concurrent
 * cycles may count the same supply twice, but a capacitor never leaves
 * [0, capacity]; the report that stays published is that of the cycle that
 * published last. The getters below may see a cycle's report before that
 * cycle has counted the blocks. */
VELLICOR_API TickCycleResult vellicor_execute_tick_cycle(void) VELLICOR_NOEXCEPT;

/* generated_energy of the last published report; 0 before the first cycle.
 * One shared lock, no allocation. Separate getter calls may read fields of
 * different cycles; vellicor_last_energy_report reads all at once. */
VELLICOR_API uint64_t vellicor_last_generated_energy(void) VELLICOR_NOEXCEPT;

/* unmet_demand of the last published report; 0 before the first cycle.
 * As vellicor_last_generated_energy otherwise. */
VELLICOR_API uint64_t vellicor_last_unmet_demand(void) VELLICOR_NOEXCEPT;

/* wasted_energy of the last published report; 0 before the first cycle.
 * As vellicor_last_generated_energy otherwise. */
VELLICOR_API uint64_t vellicor_last_wasted_energy(void) VELLICOR_NOEXCEPT;

/* Copies all seven fields of the last published report into *out, all from
 * one cycle (read under one shared lock); all zeros before the first cycle.
 * NULL out does nothing. No allocation. */
VELLICOR_API void vellicor_last_energy_report(VellicorEnergyReport *out) VELLICOR_NOEXCEPT;

/* ==== Energy network ======================================================= */
/* One node per position, of one of three kinds (the `kind` values of
 * vellicor_get_energy_node): 0 generator (adds its output to every solve's
 * supply), 1 capacitor (stores energy between solves, from 0 up to its
 * capacity), 2 consumer (adds its demand to every solve's demand). All nodes
 * form one network, with no cables or losses. A node set or removed while a
 * tick cycle runs may or may not take part in that cycle's solve (its tally
 * of supply and demand, its charge or drain, or both), but is never seen
 * half-set. Setting, removing and reading a node take the lock of the one
 * part of the network that holds its position, and only setting a new node
 * may allocate. */

/* Sets a generator of the given output per tick at (x, y, z), replacing any
 * node there. 1 when a node was replaced, 0 when one was added. */
VELLICOR_API int32_t vellicor_set_generator(int32_t x, int32_t y, int32_t z,
                                            uint64_t output) VELLICOR_NOEXCEPT;

/* Sets a capacitor of the given capacity holding `stored` at (x, y, z),
 * replacing any node there (a replaced capacitor's level is not carried
 * over). A `stored` above `capacity` is stored as `capacity`: a capacitor
 * never holds more than it can. 1 when a node was replaced, 0 when one was
 * added. */
VELLICOR_API int32_t vellicor_set_capacitor(int32_t x, int32_t y, int32_t z, uint64_t capacity,
                                            uint64_t stored) VELLICOR_NOEXCEPT;

/* Sets a consumer of the given demand per tick at (x, y, z), replacing any
 * node there. 1 when a node was replaced, 0 when one was added. */
VELLICOR_API int32_t vellicor_set_consumer(int32_t x, int32_t y, int32_t z,
                                           uint64_t demand) VELLICOR_NOEXCEPT;

/* Removes the node at (x, y, z). 1 when a node was removed, 0 when there
 * was none. */
VELLICOR_API int32_t vellicor_remove_energy_node(int32_t x, int32_t y, int32_t z) VELLICOR_NOEXCEPT;

/* Reads the node at (x, y, z). When there is one: returns 1 and writes its
 * kind (0 generator, 1 capacitor, 2 consumer), its amount (output, capacity
 * or demand) and its stored level (a capacitor's current level, which tick
 * cycles change; 0 for other kinds), all read at one moment. When there is
 * none: returns 0 and leaves the outputs untouched. No allocation. */
VELLICOR_API int32_t vellicor_get_energy_node(int32_t x, int32_t y, int32_t z, uint32_t *kind,
                                              uint64_t *amount, uint64_t *stored) VELLICOR_NOEXCEPT;

/* Number of nodes in the network (0 in a fresh process). Each part of the
 * network is counted at its own moment: nodes set or removed meanwhile may
 * or may not be included. No allocation. */
VELLICOR_API uint64_t vellicor_get_energy_node_count(void) VELLICOR_NOEXCEPT;

/* ==== Block store ========================================================== */
/* One block per (world, x, y, z): an id and a free-form data string, both
 * UTF-8. A change is kept in memory and marked; the next successful
 * vellicor_save_sqlite_db brings the database in line with it. */

/* Stores the block, replacing any block at its key, and marks the key for
 * the next save. NULL data is stored as "". Returns 1; 0, and nothing
 * changed, when world or id is NULL, any string is not valid UTF-8, or data
 * is 4 GiB or longer. */
VELLICOR_API int32_t vellicor_put_block(const char *world, int32_t x, int32_t y, int32_t z,
                                        const char *id, const char *data) VELLICOR_NOEXCEPT;

/* Removes the block and marks its key, so that the next save deletes its
 * row. 1 when a block was removed; 0, and nothing changed, when there was
 * none or world is NULL or not valid UTF-8. */
VELLICOR_API int32_t vellicor_remove_block(const char *world, int32_t x, int32_t y,
                                           int32_t z) VELLICOR_NOEXCEPT;

/* The block's id as a new string (convention 4); NULL when there is no such
 * block or world is NULL or not valid UTF-8. */
VELLICOR_API char *vellicor_get_block_id(const char *world, int32_t x, int32_t y,
                                         int32_t z) VELLICOR_NOEXCEPT;

/* The block's data as a new string (convention 4; "" when the block has no
 * data); NULL when there is no such block or world is NULL or not valid
 * UTF-8. */
VELLICOR_API char *vellicor_get_block_data(const char *world, int32_t x, int32_t y,
                                           int32_t z) VELLICOR_NOEXCEPT;

/* Number of blocks in the store (0 in a fresh process); the same figure a
 * tick cycle counts, taken the same way. No allocation. */
VELLICOR_API uint64_t vellicor_get_total_block_count(void) VELLICOR_NOEXCEPT;

/* Number of marked keys: blocks put or removed since the save that last
 * wrote them. */
VELLICOR_API uint64_t vellicor_get_dirty_block_count(void) VELLICOR_NOEXCEPT;

/* ==== SQLite database ====================================================== */
/* `path` names an SQLite 3 database file, passed to SQLite unchanged: a
 * relative path is resolved against the process's current directory, a path
 * beginning with "file:" is an SQLite URI filename, and "" opens a private
 * temporary database that vanishes when the call returns. Unlike other
 * string arguments (convention 3), `path` need not be UTF-8: it is the file
 * name as the operating system takes it, so on Linux and macOS any bytes
 * (for example a name in a Latin-1 file-name encoding) reach open() as they
 * are; on Windows SQLite reads it as UTF-8. The blocks live in
 * the table vellicor_blocks (world TEXT, x, y, z INTEGER, id TEXT, data TEXT,
 * primary key (world, x, y, z)). Each call opens its own connection and
 * closes it before returning; calls are not serialised inside the process,
 * and calls on one file, from any process, are coordinated by SQLite's file
 * locks: a call that finds the file locked retries for up to 5 s, then
 * fails. Opening a path where no file exists creates an empty database file
 * there, which stays even when the call then fails. */

/* Loads every qualifying row of the database at `path` into the store,
 * replacing the blocks of the same keys; blocks that the file lacks stay,
 * and no key is marked. A key put or removed after the load began keeps
 * that change: the file's row for it is skipped. A missing file is created
 * with the empty table, and a missing table is created. A row qualifies when
 * world and id are valid UTF-8 text and x, y and z are integers within the
 * int32 range; its data is used when it is valid UTF-8 text, else "" (NULL
 * included). Returns the
 * number of rows loaded; -1, and the store unchanged (all or nothing), on
 * any failure: NULL path (nothing touched),
 * a file that cannot be opened or created or is not a database, a table
 * without those columns, the file locked for more than 5 s, a read error.
 * Threads: the rows are built by one helper thread, kept off the caller's
 * CPU and joined before the call returns, while the calling thread reads;
 * when the caller may use only one CPU or no thread can be started, the
 * calling thread does both. */
VELLICOR_API int64_t vellicor_load_sqlite_db(const char *path) VELLICOR_NOEXCEPT;

/* Writes the marked keys to the database at `path` in one transaction: the
 * row of each key whose block is stored, from the block as it is at that
 * moment; a delete for each key whose block was removed. Returns the number
 * of keys written, after which they are no longer marked, except a key
 * changed again while the save ran, which stays marked for the next save.
 * With no marked key it returns 0 without opening or creating any file.
 * Returns -1, with the file as it was (rolled back) and every mark kept, on
 * any failure: NULL path (nothing touched), a file that cannot be opened or
 * is not a database, no table vellicor_blocks
 * (a save never creates it), the file locked for more than 5 s, a write or
 * commit error. */
VELLICOR_API int64_t vellicor_save_sqlite_db(const char *path) VELLICOR_NOEXCEPT;

/* ==== Strings ============================================================== */

/* Releases a string that this library returned (convention 4). NULL does
 * nothing. Passing any other pointer, or one twice, is undefined. */
VELLICOR_API void vellicor_free_string(char *s) VELLICOR_NOEXCEPT;

/* ==== Numeric services ===================================================== */

/* Saturating sum: from 0, adds values[0..count) in order, clamping the
 * running sum to [INT32_MIN, INT32_MAX] after every addition. NULL values or
 * count 0 gives 0. No lock, no allocation. */
VELLICOR_API int32_t vellicor_sum_saturating(const int32_t *values, size_t count) VELLICOR_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELLICOR_FFI_H */
