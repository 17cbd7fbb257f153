/*
 * libquorvane_ffi: chat filter, boss catalogue and aura test, staff feedback
 * lines, redstone clock guard and the server status report.
 *
 * Every function may be called from any thread, concurrently with any other.
 * No function throws, unwinds or logs; bad input gets the fixed result stated
 * next to each function, and an internal failure (memory exhausted) ends the
 * process. Strings passed in are NUL-terminated and must be valid UTF-8 (no
 * overlong forms, no surrogates, nothing above U+10FFFF); they are not kept
 * after the call. A returned char * is NULL or a fresh NUL-terminated UTF-8
 * string the caller owns and releases exactly once with quorvane_free_string.
 */
#ifndef QUORVANE_FFI_H
#define QUORVANE_FFI_H

#include <stddef.h>
#include <stdint.h>

#if defined(QUORVANE_FFI_BUILD)
#define QUORVANE_API __attribute__((visibility("default")))
#else
#define QUORVANE_API
#endif

#ifdef __cplusplus
#define QUORVANE_NOEXCEPT noexcept
extern "C" {
#else
#define QUORVANE_NOEXCEPT
#endif

/* Releases a string this library returned; NULL does nothing. */
QUORVANE_API void quorvane_free_string(char *text) QUORVANE_NOEXCEPT;

/* The first blocked word (in list order) found in the Unicode-lower-cased
 * message, as a fresh string; NULL when none, for NULL or invalid UTF-8. */
QUORVANE_API char *quorvane_chat_filter_inspect(const char *message) QUORVANE_NOEXCEPT;

/* 1 when the identifier (case-insensitive) names a natural boss, else 0;
 * 0 for NULL, invalid UTF-8 and unknown identifiers. */
QUORVANE_API int quorvane_is_boss_natural(const char *boss_id) QUORVANE_NOEXCEPT;

/* 1 when the points lie within radius of each other (on the sphere counts,
 * negative radius acts as its absolute value), else 0; 0 when any is NaN. */
QUORVANE_API int quorvane_check_boss_aura(double x1, double y1, double z1, double x2, double y2, double z2,
                                          double radius) QUORVANE_NOEXCEPT;

/* Staff feedback line for troll_type (7 and up mean 7) and player_name (invalid UTF-8 shows "Jugador"); NULL name gives NULL. */
QUORVANE_API char *quorvane_execute_troll(uint32_t troll_type,
                                          const char *player_name) QUORVANE_NOEXCEPT;

/* Counts an activation at (x, y, z) unless exempt (flags: nonzero is true; counts saturate at 2^32-1); 0 Allow, 1 Warn, 2 Halt. */
QUORVANE_API uint8_t quorvane_evaluate_clock(int32_t x, int32_t y, int32_t z,
                                             int32_t is_activation,
                                             int32_t is_exempt) QUORVANE_NOEXCEPT;

/* Discord status message; online_players_unused is not read (the message shows 0 players); never NULL. */
QUORVANE_API char *quorvane_format_tps_message(uint64_t ram_used_mb, uint64_t ram_max_mb,
                                               uint32_t online_players_unused,
                                               uint32_t max_players, double tps_1m,
                                               double tps_5m,
                                               double tps_15m) QUORVANE_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVANE_FFI_H */
