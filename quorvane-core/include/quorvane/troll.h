// Staff feedback lines for the troll actions: harmless pranks that staff play
// on a player. The host carries out the prank; this only renders the line that
// tells the staff member which prank went to which player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// The number of each value is what crosses the C boundary.
enum class StaffTrollType : std::uint8_t {
  FakeOp = 0,
  FakeCrash = 1,
  HarmlessVoidFall = 2,
  FallingAnvil = 3,
  CreeperHiss = 4,
  PhantomSpiders = 5,
  CosmeticLightning = 6,
  Screamer = 7,
};

// The value for a number from the host: the number itself below 7, Screamer
// for every number from 7 up (including negative numbers passed as unsigned).
constexpr StaffTrollType staff_troll_type_from_number(std::uint32_t number) noexcept {
  return number < 7 ? static_cast<StaffTrollType>(number) : StaffTrollType::Screamer;
}

// The text placed before the player's name: a chat colour code, "[Troll]", a
// Spanish description, and one final space.
std::string_view feedback_prefix(StaffTrollType type) noexcept;

// The prefix followed directly by the name, unchanged: no trimming, no
// escaping of colour codes, no length limit, nothing after the name.
std::string get_feedback_message(StaffTrollType type, std::string_view player_name);

}  // namespace quorvane
