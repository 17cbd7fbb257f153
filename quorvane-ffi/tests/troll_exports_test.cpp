// quorvane_execute_troll through the built library, as a host calls it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "quorvane_library.h"
#include "quorvane_ffi.h"

namespace {

// The troll export and the function that releases its lines.
struct TrollExports {
  decltype(&quorvane_execute_troll) execute;
  decltype(&quorvane_free_string) free_string;
};

// A missing export is recorded as a failure and left null.
TrollExports troll_exports() {
  TrollExports e{QUORVANE_EXPORT(quorvane_execute_troll), QUORVANE_EXPORT(quorvane_free_string)};
  EXPECT_NE(e.execute, nullptr);
  EXPECT_NE(e.free_string, nullptr);
  return e;
}

// Each type number picks its own line and colour code. Types 7, 8, 255 and the uint32_t maximum
// all give the screamer line.
TEST(TrollExport, LinesAndFallbacks) {
  const TrollExports e = troll_exports();
  struct Case {
    uint32_t type;
    const char* name;
    const char* line;
  };
  // An empty name stays empty, and colour codes and non-ASCII letters are inserted unchanged. Each
  // of the four invalid UTF-8 names falls back to Jugador.
  const Case cases[] = {
      {0, "Nube42", "§a[Troll] Mensaje de Fake OP enviado a Nube42"},
      {3, "Nube42", "§7[Troll] Yunque cayendo invocado sobre Nube42"},
      {6, "Nube42", "§e[Troll] Rayo estético descargado sobre Nube42"},
      {7, "Nube42", "§4[Troll] Screamer de terror enviado a Nube42"},
      {8, "Nube42", "§4[Troll] Screamer de terror enviado a Nube42"},
      {255, "Nube42", "§4[Troll] Screamer de terror enviado a Nube42"},
      {static_cast<uint32_t>(-1), "Nube42", "§4[Troll] Screamer de terror enviado a Nube42"},
      {1, "", "§c[Troll] Pantalla de Fake Crash simulada para "},
      {4, "§cNube42", "§a[Troll] Siseo de Creeper reproducido cerca de §cNube42"},
      {5, "Ñandú_7", "§8[Troll] Enjambre de arañas fantasmas sobre Ñandú_7"},
      // Not valid UTF-8: a stray byte, an overlong NUL, an encoded surrogate,
      // a truncated sequence.
      {2, "\xFF", "§e[Troll] Caída de vacío inofensiva aplicada a Jugador"},
      {2, "Nube\xC0\x80", "§e[Troll] Caída de vacío inofensiva aplicada a Jugador"},
      {2, "\xED\xA0\x80", "§e[Troll] Caída de vacío inofensiva aplicada a Jugador"},
      {2, "Nube\xC3", "§e[Troll] Caída de vacío inofensiva aplicada a Jugador"},
  };
  for (const Case& c : cases) {
    // The ASSERT below ends the test at the first NULL, so no later case reads or frees one.
    char* line = e.execute(c.type, c.name);
    ASSERT_NE(line, nullptr) << c.type;
    EXPECT_STREQ(line, c.line) << c.type << " " << c.name;
    e.free_string(line);
  }
}

TEST(TrollExport, NullNameGivesNull) {
  const TrollExports e = troll_exports();
  // A null name gives NULL for every type tried, including out-of-range numbers that would
  // otherwise fall back to the screamer line.
  for (uint32_t type : {0u, 6u, 7u, 4294967295u}) EXPECT_EQ(e.execute(type, nullptr), nullptr);
}

}  // namespace
