#include "quorvane/status_report.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace quorvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ServerStatusReport report_with(double tps_1m, std::vector<std::string> players = {},
                               std::uint32_t max_players = 50) {
  return ServerStatusReport{tps_1m, 19.5, 18.2, 4096, 8192, std::move(players), max_players};
}

TEST(StatusReport, FullMessageByteForByte) {
  const ServerStatusReport report{20.0, 19.5, 18.2, 4096, 8192, {}, 50};
  EXPECT_EQ(build_discord_status_message(report),
            "📊 **Estado del Servidor Brimvale (Motor Vorn)**\n"
            "• **Rendimiento:** 🟢 Excelente\n"
            "• **TPS (1m / 5m / 15m):** `20.00` | `19.50` | `18.20`\n"
            "• **Memoria RAM:** `4096 MB / 8192 MB`\n"
            "• **Jugadores Conectados:** `0 / 50` \n"
            "👥 **Lista:** *No hay jugadores conectados en este momento.*");
}

TEST(StatusReport, FixedTextsAreTheIntendedCodePoints) {
  // The same message spelled in bytes, so that a literal saved in another
  // encoding, or a look-alike character, cannot slip through.
  const ServerStatusReport report{20.0, 19.5, 18.2, 4096, 8192, {}, 50};
  EXPECT_EQ(build_discord_status_message(report),
            "\xF0\x9F\x93\x8A **Estado del Servidor Brimvale (Motor Vorn)**\n"
            "\xE2\x80\xA2 **Rendimiento:** \xF0\x9F\x9F\xA2 Excelente\n"
            "\xE2\x80\xA2 **TPS (1m / 5m / 15m):** `20.00` | `19.50` | `18.20`\n"
            "\xE2\x80\xA2 **Memoria RAM:** `4096 MB / 8192 MB`\n"
            "\xE2\x80\xA2 **Jugadores Conectados:** `0 / 50` \n"
            "\xF0\x9F\x91\xA5 **Lista:** *No hay jugadores conectados en este momento.*");
  EXPECT_EQ(performance_rating(18.0), "\xF0\x9F\x9F\xA1 Aceptable");
  EXPECT_EQ(performance_rating(1.0), "\xF0\x9F\x94\xB4 Carga Alta");
}

TEST(StatusReport, RatingUsesTheUnroundedValue) {
  struct Case {
    double tps_1m;
    const char* shown;
    const char* rating;
  };
  const Case cases[] = {
      {19.5, "19.50", "🟢 Excelente"}, {19.499, "19.50", "🟡 Aceptable"},
      {17.0, "17.00", "🟡 Aceptable"}, {16.999, "17.00", "🔴 Carga Alta"},
      {kNaN, "NaN", "🔴 Carga Alta"},     {-kNaN, "NaN", "🔴 Carga Alta"},
      {kInf, "inf", "🟢 Excelente"},   {-kInf, "-inf", "🔴 Carga Alta"},
      {0.0, "0.00", "🔴 Carga Alta"},
  };
  for (const Case& c : cases) {
    const std::string message = build_discord_status_message(report_with(c.tps_1m));
    EXPECT_NE(message.find(std::string("**Rendimiento:** ") + c.rating + "\n"), std::string::npos)
        << c.tps_1m;
    EXPECT_NE(message.find(std::string("** `") + c.shown + "` | `19.50` | `18.20`"),
              std::string::npos)
        << c.tps_1m;
  }
}

TEST(StatusReport, TpsFormattingTable) {
  struct Case {
    double value;
    const char* shown;
  };
  const Case cases[] = {
      {19.125, "19.12"},  // exact ties go to the even digit
      {19.375, "19.38"},
      {0.125, "0.12"},
      {2.5, "2.50"},
      {0.005, "0.01"},  // not a tie: 0.005 is stored slightly above
      {0.015, "0.01"},  // ... and 0.015 slightly below
      {-19.125, "-19.12"},
      {-0.0, "-0.00"},  // a negative value keeps its sign, zero included
      {-0.001, "-0.00"},
      {20.0, "20.00"},
      {1e22, "10000000000000000000000.00"},
      {std::numeric_limits<double>::denorm_min(), "0.00"},
      {kNaN, "NaN"},
      {-kNaN, "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_tps(c.value), c.shown) << c.value;
  // The largest double prints all 309 integer digits.
  const std::string largest = format_tps(std::numeric_limits<double>::max());
  EXPECT_EQ(largest.size(), 309u + 3u);
  EXPECT_EQ(largest.substr(0, 6), "179769");
  EXPECT_EQ(largest.substr(largest.size() - 3), ".00");
}

TEST(StatusReport, TpsFormattingMatchesExactPrintf) {
  // glibc's printf rounds the exact binary value, ties to even, in the C
  // locale: compare against it on random magnitudes and on values with exactly
  // three binary-exact decimals (where ties live).
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> exponent(-4, 12);
  std::uniform_int_distribution<int> eighths(-200000, 200000);
  char expected[400];
  for (int i = 0; i < 20000; ++i) {
    const double magnitude = std::pow(10.0, exponent(rng));
    const double value = (i % 2 == 0) ? (rng() % 2 ? magnitude : -magnitude) : eighths(rng) / 8.0;
    std::snprintf(expected, sizeof expected, "%.2f", value);
    ASSERT_EQ(format_tps(value), expected) << value;
  }
}

TEST(StatusReport, IgnoresTheLocale) {
  // A host may switch the process to a locale with a decimal comma.
  const char* applied = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (applied == nullptr) applied = std::setlocale(LC_NUMERIC, "es_ES.UTF-8");
  if (applied == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  // musl accepts any locale name but keeps the decimal point.
  if (std::localeconv()->decimal_point[0] != ',') {
    std::setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "the C library keeps the decimal point in " << applied;
  }
  char with_printf[16];
  std::snprintf(with_printf, sizeof with_printf, "%.2f", 19.125);
  EXPECT_STREQ(with_printf, "19,12");  // what printf would have shown
  EXPECT_EQ(format_tps(19.125), "19.12");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(StatusReport, NumbersAndPlayerList) {
  struct Case {
    std::vector<std::string> players;
    std::uint64_t ram_used, ram_max;
    std::uint32_t max_players;
    const char* tail;  // from the memory line to the end
  };
  const Case cases[] = {
      {{},
       0,
       0,
       0,
       "`0 MB / 0 MB`\n• **Jugadores Conectados:** `0 / 0` \n"
       "👥 **Lista:** *No hay jugadores conectados en este momento.*"},
      {{"jugador1"},
       18446744073709551615u,
       18446744073709551615u,
       4294967295u,
       "`18446744073709551615 MB / 18446744073709551615 MB`\n"
       "• **Jugadores Conectados:** `1 / 4294967295` \n👥 **Lista:** jugador1"},
      {{"jugador1", "jugador2"},
       1,
       2,
       20,
       "`1 MB / 2 MB`\n• **Jugadores Conectados:** `2 / 20` \n"
       "👥 **Lista:** jugador1, jugador2"},
      // Names go in unchanged, Markdown and colour codes included.
      {{"**x**", "§c_y_", ""},
       1,
       2,
       3,
       "`1 MB / 2 MB`\n• **Jugadores Conectados:** `3 / 3` \n"
       "👥 **Lista:** **x**, §c_y_, "},
  };
  for (const Case& c : cases) {
    ServerStatusReport report = report_with(20.0, c.players, c.max_players);
    report.ram_used_mb = c.ram_used;
    report.ram_max_mb = c.ram_max;
    const std::string message = build_discord_status_message(report);
    const std::string tail = c.tail;
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    EXPECT_NE(message.find("**Memoria RAM:** " + tail), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvane
