/*
 * libvellicor_ffi: block storage, the energy network and the tick cycle,
 * numeric services for the block-machine plugin.
 *
 * Every function may be called from any thread, concurrently with any other.
 * No function throws, unwinds or logs; bad input gets the fixed result stated
 * next to each function, and an internal failure (memory exhausted) ends the
 * process. State lives in process-wide singletons created by the first call
 * that needs them and never destroyed. Strings passed in are NUL-terminated
 * UTF-8 and are not kept after the call returns; strings returned belong to
 * the caller and go back, exactly once, to vellicor_free_string.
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

/* Result of one tick cycle, returned by value. */
typedef struct TickCycleResult {
  uint64_t tick_index;      /* tick counter before this cycle: 0 for the first cycle */
  uint64_t machines_ticked; /* blocks in the store when the cycle counted them */
} TickCycleResult;

/* ---- Tick cycle and energy report -------------------------------------- */

/* Runs one cycle: energy solve, report published, machines ticked. Never fails. */
VELLICOR_API TickCycleResult vellicor_execute_tick_cycle(void) VELLICOR_NOEXCEPT;

/* Number of blocks in the store (0 in a fresh process); no allocation. */
VELLICOR_API uint64_t vellicor_get_total_block_count(void) VELLICOR_NOEXCEPT;

/* generated_energy of the last published report; 0 before the first cycle. */
VELLICOR_API uint64_t vellicor_last_generated_energy(void) VELLICOR_NOEXCEPT;

/* unmet_demand of the last published report; 0 before the first cycle. */
VELLICOR_API uint64_t vellicor_last_unmet_demand(void) VELLICOR_NOEXCEPT;

/* wasted_energy of the last published report; 0 before the first cycle. */
VELLICOR_API uint64_t vellicor_last_wasted_energy(void) VELLICOR_NOEXCEPT;

/* ---- Strings ------------------------------------------------------------ */

/* Releases a string this library returned; NULL does nothing. */
VELLICOR_API void vellicor_free_string(char *s) VELLICOR_NOEXCEPT;

/* ---- Numeric services ---------------------------------------------------- */

/* Saturating sum: from 0, adds values[0..count) in order, clamping the running
 * sum to [INT32_MIN, INT32_MAX] after every addition. NULL or count 0 gives 0. */
VELLICOR_API int32_t vellicor_sum_saturating(const int32_t *values, size_t count) VELLICOR_NOEXCEPT;

/* ---- Block store and its SQLite database -------------------------------- */
/* Keys are (world, x, y, z); worlds compare byte for byte (case matters). */

/* Stores or replaces the block and marks it for the next save; 1, or 0 and nothing changed when world or id is NULL or a string is not UTF-8 (NULL data = ""). */
VELLICOR_API int32_t vellicor_put_block(const char *world, int32_t x, int32_t y, int32_t z,
                                        const char *id, const char *data) VELLICOR_NOEXCEPT;

/* Removes the block and marks it so the next save deletes its row; 1, or 0 when absent or world is bad. */
VELLICOR_API int32_t vellicor_remove_block(const char *world, int32_t x, int32_t y,
                                           int32_t z) VELLICOR_NOEXCEPT;

/* The block's id as a new string (free with vellicor_free_string); NULL when absent or world is bad. */
VELLICOR_API char *vellicor_get_block_id(const char *world, int32_t x, int32_t y,
                                         int32_t z) VELLICOR_NOEXCEPT;

/* The block's data as a new string (free with vellicor_free_string); NULL when absent or world is bad. */
VELLICOR_API char *vellicor_get_block_data(const char *world, int32_t x, int32_t y,
                                           int32_t z) VELLICOR_NOEXCEPT;

/* Number of keys the next save will write or delete. */
VELLICOR_API uint64_t vellicor_get_dirty_block_count(void) VELLICOR_NOEXCEPT;

/* Loads every qualifying row of the database at path (created with its table if missing); rows loaded, or -1 (store unchanged) on any failure or a NULL/non-UTF-8 path.
 * The connection is opened with SQLITE_OPEN_CREATE, so a load that fails after opening a path that named no file may leave an empty file there. */
VELLICOR_API int64_t vellicor_load_sqlite_db(const char *path) VELLICOR_NOEXCEPT;

/* Writes the rows of the marked keys in one transaction; keys written (0 and no file touched when none), or -1 (rows of the file and marks unchanged) on any failure or a NULL/non-UTF-8 path.
 * With keys to write the connection is opened with SQLITE_OPEN_CREATE, so a failed save to a path that named no file leaves an empty file there (it never holds the table: save does not create it). */
VELLICOR_API int64_t vellicor_save_sqlite_db(const char *path) VELLICOR_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELLICOR_FFI_H */
