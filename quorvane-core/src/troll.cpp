/*
 * Builds the chat line that confirms a staff troll action: a colour-coded Spanish prefix chosen by
 * the troll type, followed by the player's name. feedback_prefix returns a fixed literal for each
 * type, and get_feedback_message joins it to the name.
 */
#include "quorvane/troll.h"

namespace quorvane {

std::string_view feedback_prefix(StaffTrollType type) noexcept {
  // "§" is U+00A7, two bytes in UTF-8.
  switch (type) {
    case StaffTrollType::FakeOp: return "§a[Troll] Mensaje de Fake OP enviado a ";
    case StaffTrollType::FakeCrash: return "§c[Troll] Pantalla de Fake Crash simulada para ";
    case StaffTrollType::HarmlessVoidFall: return "§e[Troll] Caída de vacío inofensiva aplicada a ";
    case StaffTrollType::FallingAnvil: return "§7[Troll] Yunque cayendo invocado sobre ";
    case StaffTrollType::CreeperHiss: return "§a[Troll] Siseo de Creeper reproducido cerca de ";
    case StaffTrollType::PhantomSpiders: return "§8[Troll] Enjambre de arañas fantasmas sobre ";
    case StaffTrollType::CosmeticLightning: return "§e[Troll] Rayo estético descargado sobre ";
    case StaffTrollType::Screamer: break;
  }
  // Screamer breaks out of the switch and ends up here. So does any value outside the listed
  // enumerators, because the switch has no default.
  return "§4[Troll] Screamer de terror enviado a ";
}

std::string get_feedback_message(StaffTrollType type, std::string_view player_name) {
  const std::string_view prefix = feedback_prefix(type);
  std::string line;
  // The reserve counts bytes, so each "§" counts as two. That makes it exactly the final size, and
  // the two appends need at most one allocation.
  line.reserve(prefix.size() + player_name.size());
  line += prefix;
  line += player_name;
  return line;
}

}  // namespace quorvane
