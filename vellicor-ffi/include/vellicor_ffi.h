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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELLICOR_FFI_H */
