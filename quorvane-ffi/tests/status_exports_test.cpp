// quorvane_format_tps_message through the built library, as a host calls it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "quorvane_library.h"
#include "quorvane_ffi.h"

namespace {

// The status export and the function that releases its strings.
struct StatusExports {
  decltype(&quorvane_format_tps_message) format;
  decltype(&quorvane_free_string) free_string;
};

// A missing export is recorded as a test failure and left null.
StatusExports status_exports() {
  StatusExports e{QUORVANE_EXPORT(quorvane_format_tps_message),
                  QUORVANE_EXPORT(quorvane_free_string)};
  EXPECT_NE(e.format, nullptr);
  EXPECT_NE(e.free_string, nullptr);
  return e;
}

// Copies the answer and releases it through quorvane_free_string; a NULL answer fails the test and
// reads as empty.
std::string take(const StatusExports& e, char* text) {
  EXPECT_NE(text, nullptr);
  std::string copy = text == nullptr ? "" : text;
  e.free_string(text);
  return copy;
}

// For 4096/8192 MB, 50 slots and rates 20.0, 19.5 and 18.2: 20.0 is at least 19.5, so the rating
// is Excelente, and the count is 0 because no names are passed.
const char kExample[] =
    "📊 **Estado del Servidor Brimvale (Motor Vorn)**\n"
    "• **Rendimiento:** 🟢 Excelente\n"
    "• **TPS (1m / 5m / 15m):** `20.00` | `19.50` | `18.20`\n"
    "• **Memoria RAM:** `4096 MB / 8192 MB`\n"
    "• **Jugadores Conectados:** `0 / 50` \n"
    "👥 **Lista:** *No hay jugadores conectados en este momento.*";

TEST(StatusExport, RendersTheReportAndIgnoresTheThirdParameter) {
  const StatusExports e = status_exports();
  // No value of the third argument, up to the uint32_t maximum, may change a byte.
  for (uint32_t unused : {0u, 7u, 50u, 4294967295u}) {
    EXPECT_EQ(take(e, e.format(4096, 8192, unused, 50, 20.0, 19.5, 18.2)), kExample) << unused;
  }
}

TEST(StatusExport, EdgesOfTheArguments) {
  const StatusExports e = status_exports();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // UINT64_MAX prints all 20 digits, -NaN prints "NaN" and rates Carga Alta, -0.0 keeps its sign
  // and -inf prints "-inf".
  const std::string message =
      take(e, e.format(UINT64_MAX, 0, 3, 0, -nan, -0.0, -std::numeric_limits<double>::infinity()));
  EXPECT_NE(message.find("**Rendimiento:** 🔴 Carga Alta\n"), std::string::npos);
  EXPECT_NE(message.find("`NaN` | `-0.00` | `-inf`"), std::string::npos);
  EXPECT_NE(message.find("`18446744073709551615 MB / 0 MB`"), std::string::npos);
  EXPECT_NE(message.find("`0 / 0` \n"), std::string::npos);
  // 19.125 is an exact tie and rounds to the even 19.12, while 19.375 gives 19.38. It is below
  // 19.5, so the rating is Aceptable.
  const std::string ties = take(e, e.format(1, 2, 0, 3, 19.125, 19.375, 16.999));
  EXPECT_NE(ties.find("🟡 Aceptable"), std::string::npos);
  EXPECT_NE(ties.find("`19.12` | `19.38` | `17.00`"), std::string::npos);
}

TEST(StatusExport, EveryCallReturnsItsOwnString) {
  const StatusExports e = status_exports();
  char* first = e.format(1, 2, 0, 3, 20.0, 20.0, 20.0);
  char* second = e.format(1, 2, 0, 3, 20.0, 20.0, 20.0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Equal arguments still give two distinct allocations with equal text, and each is freed on its
  // own.
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, second);
  e.free_string(first);
  e.free_string(second);
}

}  // namespace
