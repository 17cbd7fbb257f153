/*
 * libquorvane_ffi: the server-management plugin's native library. A chat
 * filter, the boss catalogue and aura test, staff feedback lines for troll
 * actions, a redstone clock guard and the server status message.
 *
 * This header is the library's whole contract. Conventions shared by every
 * function:
 *
 *  1. Threads. Every function may be called from any thread, at any time,
 *     concurrently with any other function of this library, including while
 *     the process exits. The library starts no thread, reads no file,
 *     environment variable or setting, and logs nothing. No lock is held when
 *     a function returns.
 *
 *  2. No setup, no shutdown. Loading the library creates nothing. The two
 *     pieces of state (the chat filter's rule set and the clock guard's
 *     counts) are created by the first call that needs them, exactly once
 *     even when many threads make that first call together, and are never
 *     destroyed, reset or replaced: they end with the process.
 *
 *  3. Failure. No function throws, unwinds, sets errno or reports an error
 *     code. Bad input gets the fixed result stated beside each function.
 *     Running out of memory (or any other internal failure) ends the process
 *     at once with abort(); a call never returns half done.
 *
 *  4. Strings in. A const char * argument points to a NUL-terminated string.
 *     Results depend only on the bytes before the first NUL; the library
 *     never writes to them and keeps no pointer into them after the call.
 *     It reads no byte past the first NUL, with one exception made for
 *     speed: on a CPU with AVX2, quorvane_chat_filter_inspect reads the
 *     message in whole 32-byte blocks aligned to 32 bytes, so it may also
 *     read up to 31 bytes before the string's start and up to 31 after its
 *     NUL, within the blocks that hold the string's bytes. Such a block
 *     never crosses into a memory page the string does not touch, so these
 *     reads cannot fault, and the bytes they see do not change the result
 *     (a memory checker run on the host may still report them). Those
 *     bytes must be well-formed UTF-8 (no overlong forms, no encoded
 *     surrogates U+D800..U+DFFF, nothing above U+10FFFF, no truncated
 *     sequence); what NULL or malformed UTF-8 yields is stated per function.
 *
 *  5. Strings out. A char * result is either NULL, meaning "no answer", or a
 *     newly allocated NUL-terminated UTF-8 string that the caller now owns.
 *     Every call returns a fresh string, also for equal arguments. The caller
 *     may read it but not write into it, and releases it exactly once with
 *     quorvane_free_string of this library (not free(), not another
 *     library's release function). NULL needs no release.
 *
 *  6. Numbers. Booleans are returned as int 0 or 1. Boolean parameters passed
 *     as 32-bit integers count any nonzero value as true. Doubles are IEEE 754
 *     binary64, computed step by step in the stated order without fused
 *     multiply-add, so results are the same on every machine.
 *
 *  7. Texts. Player-facing texts are Spanish and carry the game's chat colour
 *     codes ("§", U+00A7, followed by one character); they are fixed byte for
 *     byte and do not depend on the C locale.
 */
#ifndef QUORVANE_FFI_H
#define QUORVANE_FFI_H

#include <stdint.h>

#if defined(QUORVANE_FFI_BUILD) && defined(_WIN32)
/* A DLL exports what is marked so, and nothing else. */
#define QUORVANE_API __declspec(dllexport)
#elif defined(QUORVANE_FFI_BUILD)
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

/*
 * Releases a string returned by any function of this library.
 *
 * text: NULL, or a string this library returned and that has not been
 *   released yet. NULL does nothing. Afterwards the string must not be used.
 *   Passing any other pointer, or releasing a string twice, is undefined
 *   behaviour.
 * Threads: a string may be released on any thread, not only the one that
 *   received it.
 */
QUORVANE_API void quorvane_free_string(char *text) QUORVANE_NOEXCEPT;

/*
 * Checks a chat message against the blocked words "hacks", "dupe", "xray"
 * and "killaura", tested in that order.
 *
 * message: the chat line (convention 4).
 * Returns: a fresh copy (convention 5) of the first word of that list that
 *   occurs anywhere in the message once the message is lower-cased with the
 *   Unicode full lower-case mapping (multi-code-point mappings and the final
 *   sigma rule, no language-specific rules), or NULL when none occurs.
 *   Occurrence is byte for byte in the lower-cased text, also inside longer
 *   words ("hackshop" gives "hacks"). Only lower-casing applies: U+212A
 *   KELVIN SIGN lower-cases to 'k' and so counts, U+0130 becomes "i" followed
 *   by U+0307 and so breaks a word; accents, separators and look-alike
 *   letters are not folded ("x-ray" and "k1llaura" pass).
 *   NULL message: NULL. Malformed UTF-8: NULL (the message is not inspected).
 * State: the rule set is built by the first call (convention 2) and only read
 *   afterwards; calls take no lock.
 */
QUORVANE_API char *quorvane_chat_filter_inspect(const char *message) QUORVANE_NOEXCEPT;

/*
 * Tells whether a boss identifier names one of the host's natural bosses.
 *
 * boss_id: the identifier (convention 4). It is lower-cased with the same
 *   Unicode mapping as the chat filter and compared over its whole length,
 *   without trimming, with the 28 catalogue identifiers: dragon_ancestral,
 *   wither_storm, coloso_end, poseidon, zeus, anubis, hades, fenrir, kraken,
 *   champi, leviatan, dragon_negro, yeti, golem_obsidiana, minotauro,
 *   manticora, ciclope, naga, lich, baphomet, prometeo, dios_corrupto,
 *   spartan, thor, ares, odin, kratos, loki. The six identifiers with an
 *   underscore also match with the underscore left out ("ColosoEnd").
 * Returns: 1 for a catalogue boss other than dragon_ancestral, wither_storm
 *   and dios_corrupto; 0 for those three, for any other identifier, for NULL
 *   and for malformed UTF-8.
 * State: none.
 */
QUORVANE_API int quorvane_is_boss_natural(const char *boss_id) QUORVANE_NOEXCEPT;

/*
 * The boss aura test: do two points lie within radius of each other?
 *
 * (x1, y1, z1), (x2, y2, z2): the two points, in either order.
 * radius: the aura radius; only radius * radius is used, so a negative
 *   radius acts as its absolute value.
 * Returns: 1 when radius * radius >= (x1-x2)^2 + (y1-y2)^2 + (z1-z2)^2,
 *   the squares added x, then y, then z (convention 6), else 0. A point on
 *   the sphere counts as inside. Any NaN among the arguments, or arising on
 *   the way (inf - inf), gives 0. No square root is taken.
 * State: none.
 */
QUORVANE_API int quorvane_check_boss_aura(double x1, double y1, double z1, double x2, double y2,
                                          double z2, double radius) QUORVANE_NOEXCEPT;

/*
 * The staff feedback line for a troll action played on a player.
 *
 * troll_type: 0 fake OP, 1 fake crash, 2 harmless void fall, 3 falling anvil,
 *   4 creeper hiss, 5 phantom spiders, 6 cosmetic lightning, 7 screamer.
 *   Every value from 7 up (also a negative number passed in) means 7.
 * player_name: the player's name (convention 4). Copied into the line
 *   unchanged: no trimming, no escaping of colour codes, no length limit.
 *   Malformed UTF-8 is replaced by the name "Jugador".
 * Returns: a fresh string (convention 5): the action's fixed text, which ends
 *   with one space, directly followed by the name, for example
 *   "§a[Troll] Mensaje de Fake OP enviado a Nube42" for type 0.
 *   NULL player_name: NULL, for every troll_type.
 * State: none.
 */
QUORVANE_API char *quorvane_execute_troll(uint32_t troll_type,
                                          const char *player_name) QUORVANE_NOEXCEPT;

/*
 * The redstone clock guard: counts one redstone event at a block position and
 * answers whether the host should let it fire.
 *
 * x, y, z: the block position; positions are equal only when all three
 *   coordinates are. There is no world in the key.
 * is_activation, is_exempt: booleans (convention 6). An event that is not an
 *   activation, or is exempt, is not counted: it returns 0 at once and
 *   changes nothing.
 * Returns: for a counted event, after adding one to the position's count:
 *   0 (Allow) while the count is below 40; then 1 (Warn) for the first two
 *   events from the 40th on; then 2 (Halt) for that event and every later one.
 *   So events 1-39 give 0, events 40 and 41 give 1, event 42 and after give 2.
 *   There is no time window, no reset and no expiry. Counts stop at
 *   4294967295 instead of wrapping, so a halted position stays halted.
 * State: the guard is built by the first call (convention 2); it remembers
 *   every position ever counted for the life of the process. Counted events
 *   are serialised on one lock, so concurrent events at one position get
 *   exactly the verdicts of some order of those events.
 */
QUORVANE_API uint8_t quorvane_evaluate_clock(int32_t x, int32_t y, int32_t z, int32_t is_activation,
                                             int32_t is_exempt) QUORVANE_NOEXCEPT;

/*
 * The server status message, Markdown for a Discord channel.
 *
 * ram_used_mb, ram_max_mb: memory in use and available, in MB.
 * online_players_unused: not read. The message always shows 0 connected
 *   players and the empty player list.
 * max_players: player slots.
 * tps_1m, tps_5m, tps_15m: ticks per second over 1, 5 and 15 minutes.
 * Returns: a fresh string (convention 5), never NULL, exactly this text
 *   (shown here as UTF-8; the emoji are U+1F4CA and U+1F465, the bullets
 *   U+2022, and there is one space before the fifth line break):
 *
 *     📊 **Estado del Servidor Brimvale (Motor Vorn)**
 *     • **Rendimiento:** {rating}
 *     • **TPS (1m / 5m / 15m):** `{tps_1m}` | `{tps_5m}` | `{tps_15m}`
 *     • **Memoria RAM:** `{ram_used_mb} MB / {ram_max_mb} MB`
 *     • **Jugadores Conectados:** `0 / {max_players}`
 *     👥 **Lista:** *No hay jugadores conectados en este momento.*
 *
 *   with "\n" line breaks, none after the last line, and no indentation.
 *   {rating} is decided by the unrounded tps_1m: from 19.5 "🟢 Excelente",
 *   from 17.0 "🟡 Aceptable", else (NaN included) "🔴 Carga Alta" (U+1F7E2,
 *   U+1F7E1, U+1F534, each followed by one space). Each tps is shown in fixed
 *   point with exactly two decimals, correctly rounded from its exact binary
 *   value (an exact tie to the even digit: 19.125 shows 19.12), keeping a
 *   minus sign (-0.00 too); NaN shows "NaN", infinities "inf" and "-inf".
 *   So 19.499 rates Aceptable but shows 19.50. Integers are plain decimal
 *   without separators. The text does not depend on the C locale.
 * State: none.
 */
QUORVANE_API char *quorvane_format_tps_message(uint64_t ram_used_mb, uint64_t ram_max_mb,
                                               uint32_t online_players_unused, uint32_t max_players,
                                               double tps_1m, double tps_5m,
                                               double tps_15m) QUORVANE_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVANE_FFI_H */
