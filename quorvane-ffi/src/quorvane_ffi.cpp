// The C boundary of libquorvane_ffi: the seven exports, in the header's
// order. Each turns C arguments into the engines' types, calls one engine and
// turns the answer back into a C value; the contracts are in quorvane_ffi.h.
//
// Nothing may unwind into the host. The only failure the engines can meet is
// memory exhaustion, which must end the process; every export is noexcept, so
// even an exception that got this far would end it (std::terminate) rather
// than unwind into the caller.
#include "quorvane_ffi.h"

#include <string_view>

#include "common/aura.h"
#include "common/owned_string.h"
#include "common/utf8.h"
#include "quorvane/boss.h"
#include "quorvane/status_report.h"
#include "quorvane/troll.h"
#include "singletons.h"

extern "C" {

void quorvane_free_string(char* text) noexcept { common::free_owned_c_string(text); }

char* quorvane_chat_filter_inspect(const char* message) noexcept {
  // The engine measures and validates the message itself, in the scan's own
  // pass where it can.
  const auto word = quorvane::ffi::chat_filter().find_blocked_word_in_c_string(message);
  return word ? common::to_owned_c_string(*word) : nullptr;
}

int quorvane_is_boss_natural(const char* boss_id) noexcept {
  const auto id = common::utf8_arg(boss_id);
  return id && quorvane::BossType::from_id(*id).is_natural() ? 1 : 0;
}

int quorvane_check_boss_aura(double x1, double y1, double z1, double x2, double y2, double z2,
                             double radius) noexcept {
  return common::within_aura(x1, y1, z1, x2, y2, z2, radius) ? 1 : 0;
}

char* quorvane_execute_troll(uint32_t troll_type, const char* player_name) noexcept {
  if (player_name == nullptr) return nullptr;
  const std::string_view name = common::utf8_arg(player_name).value_or("Jugador");
  return common::to_owned_c_string(
      quorvane::get_feedback_message(quorvane::staff_troll_type_from_number(troll_type), name));
}

uint8_t quorvane_evaluate_clock(int32_t x, int32_t y, int32_t z, int32_t is_activation,
                                int32_t is_exempt) noexcept {
  return static_cast<uint8_t>(
      quorvane::ffi::redstone_guard().evaluate_clock(x, y, z, is_activation != 0, is_exempt != 0));
}

char* quorvane_format_tps_message(uint64_t ram_used_mb, uint64_t ram_max_mb,
                                  uint32_t /*online_players_unused*/, uint32_t max_players,
                                  double tps_1m, double tps_5m, double tps_15m) noexcept {
  // No player names reach the library, so the message always shows 0
  // connected players and the empty-list line, whatever the third argument.
  const quorvane::ServerStatusReport report{.tps_1m = tps_1m,
                                            .tps_5m = tps_5m,
                                            .tps_15m = tps_15m,
                                            .ram_used_mb = ram_used_mb,
                                            .ram_max_mb = ram_max_mb,
                                            .online_players = {},
                                            .max_players = max_players};
  return common::to_owned_c_string(quorvane::build_discord_status_message(report));
}

}  // extern "C"
