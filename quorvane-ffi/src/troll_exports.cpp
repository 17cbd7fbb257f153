// The staff troll feedback export.
#include "quorvane_ffi.h"

#include "common/owned_string.h"
#include "common/utf8.h"
#include "quorvane/troll.h"

extern "C" char* quorvane_execute_troll(uint32_t troll_type, const char* player_name) noexcept {
  // Only a null pointer gives NULL.
  if (player_name == nullptr) return nullptr;
  // A name that is not valid UTF-8, such as "\xFF", becomes "Jugador" instead.
  const std::string_view name = common::utf8_arg(player_name).value_or("Jugador");
  return common::to_owned_c_string(quorvane::get_feedback_message(
      quorvane::staff_troll_type_from_number(troll_type), name));
}
