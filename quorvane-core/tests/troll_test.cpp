/*
 * Tests the staff troll feedback texts declared in quorvane/troll.h. They check each type's full
 * line for one name, and the byte length and layout of its fixed prefix. They check the mapping of
 * numbers to types, with every number from 7 up folded into Screamer. They also check that the
 * player name is appended with no trimming, escaping or length limit.
 */
#include "quorvane/troll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quorvane {
namespace {

TEST(StaffTroll, EveryLineWithItsByteCount) {
  struct Case {
    StaffTrollType type;
    const char* line;
    // Counted in UTF-8 bytes: the FakeOp prefix "§a[Troll] Mensaje de Fake OP enviado a " is 3 + 8
    // + 29 = 40 bytes, with § taking two of them.
    std::size_t prefix_bytes;
  };
  const Case cases[] = {
      {StaffTrollType::FakeOp, "§a[Troll] Mensaje de Fake OP enviado a Nube42", 40},
      {StaffTrollType::FakeCrash, "§c[Troll] Pantalla de Fake Crash simulada para Nube42", 48},
      {StaffTrollType::HarmlessVoidFall, "§e[Troll] Caída de vacío inofensiva aplicada a Nube42",
       50},
      {StaffTrollType::FallingAnvil, "§7[Troll] Yunque cayendo invocado sobre Nube42", 41},
      {StaffTrollType::CreeperHiss, "§a[Troll] Siseo de Creeper reproducido cerca de Nube42", 49},
      {StaffTrollType::PhantomSpiders, "§8[Troll] Enjambre de arañas fantasmas sobre Nube42", 47},
      {StaffTrollType::CosmeticLightning, "§e[Troll] Rayo estético descargado sobre Nube42", 43},
      {StaffTrollType::Screamer, "§4[Troll] Screamer de terror enviado a Nube42", 40},
  };
  for (const Case& c : cases) {
    // The numeric value labels each failure with the type it belongs to.
    const auto number = static_cast<unsigned>(c.type);
    EXPECT_EQ(get_feedback_message(c.type, "Nube42"), c.line) << number;
    EXPECT_EQ(feedback_prefix(c.type).size(), c.prefix_bytes) << number;
    // Colour code as bytes (U+00A7 is C2 A7), then the tag; one final space.
    EXPECT_EQ(feedback_prefix(c.type).substr(0, 2), "\xC2\xA7") << number;
    // Byte 2 is the colour letter, so the eight-byte tag spans bytes 3 to 10.
    EXPECT_EQ(feedback_prefix(c.type).substr(3, 8), "[Troll] ") << number;
    EXPECT_EQ(feedback_prefix(c.type).back(), ' ') << number;
  }
}

TEST(StaffTroll, NumbersFromSevenUpAreScreamer) {
  for (std::uint32_t n = 0; n < 7; ++n)
    EXPECT_EQ(static_cast<std::uint32_t>(staff_troll_type_from_number(n)), n);
  // 0x80000000 and 4294967295 are what negative 32-bit numbers become when passed as unsigned, so
  // negatives must give Screamer too.
  for (std::uint32_t n : {7u, 8u, 255u, 256u, 0x80000000u, 4294967295u})
    EXPECT_EQ(staff_troll_type_from_number(n), StaffTrollType::Screamer) << n;
}

TEST(StaffTroll, NameIsCopiedUnchanged) {
  // An empty name leaves just the prefix, with its final space.
  EXPECT_EQ(get_feedback_message(StaffTrollType::FakeCrash, ""),
            "§c[Troll] Pantalla de Fake Crash simulada para ");
  EXPECT_EQ(get_feedback_message(StaffTrollType::FakeOp, "§cNube42"),
            "§a[Troll] Mensaje de Fake OP enviado a §cNube42");
  // A 10000-byte name padded with spaces checks that the name has no length limit and is not
  // trimmed.
  const std::string long_name(10000, 'x');
  EXPECT_EQ(get_feedback_message(StaffTrollType::Screamer, "  " + long_name + "  "),
            "§4[Troll] Screamer de terror enviado a   " + long_name + "  ");
}

}  // namespace
}  // namespace quorvane
