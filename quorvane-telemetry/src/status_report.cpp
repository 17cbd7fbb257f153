/*
 * Renders a ServerStatusReport by appending to one string in a fixed order: header, rating, the
 * three tick rates, memory, player count and list. Numbers go through std::to_chars, which ignores
 * the C locale, so a host's decimal comma never reaches the message. The rating compares the raw
 * one-minute value, while the shown value is rounded to two decimals.
 */
#include "quorvane/status_report.h"

#include <charconv>
#include <cmath>

namespace quorvane {
namespace {

template <class Unsigned>
void append_unsigned(std::string& out, Unsigned value) {
  // 2^64 - 1 has 20 digits, so to_chars cannot run out of room for any 64-bit value and result.ptr
  // always marks the end of the digits.
  char digits[24];  // 2^64 - 1 has 20 digits
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

constexpr std::string_view kHeader =
    "📊 **Estado del Servidor Brimvale (Motor Vorn)**\n• **Rendimiento:** ";
constexpr std::string_view kEmptyList =
    "👥 **Lista:** *No hay jugadores conectados en este momento.*";
constexpr std::string_view kListPrefix = "👥 **Lista:** ";

}  // namespace

std::string_view performance_rating(double tps_1m) noexcept {
  if (tps_1m >= 19.5) return "🟢 Excelente";
  if (tps_1m >= 17.0) return "🟡 Aceptable";
  return "🔴 Carga Alta";  // below 17.0, and NaN, which fails both tests above
}

void append_tps(std::string& out, double tps) {
  if (std::isnan(tps)) {
    out += "NaN";  // whatever its sign bit
    return;
  }
  if (std::isinf(tps)) {
    out += tps < 0 ? "-inf" : "inf";
    return;
  }
  // std::to_chars gives the exactly rounded decimal (ties to even) without
  // consulting the locale. The largest double has 309 integer digits.
  char text[320];
  // Fixed format with precision 2 turns 19.125 into "19.12". The 320 bytes hold the largest
  // double's 309 integer digits plus sign, point and two decimals.
  const auto result = std::to_chars(text, text + sizeof text, tps, std::chars_format::fixed, 2);
  out.append(text, result.ptr);
}

std::string format_tps(double tps) {
  std::string out;
  append_tps(out, tps);
  return out;
}

std::string build_discord_status_message(const ServerStatusReport& report) {
  std::string out;
  // Only a hint; long player lists still grow the string.
  out.reserve(320);
  out += kHeader;
  out += performance_rating(report.tps_1m);
  out += "\n• **TPS (1m / 5m / 15m):** `";
  append_tps(out, report.tps_1m);
  out += "` | `";
  append_tps(out, report.tps_5m);
  out += "` | `";
  append_tps(out, report.tps_15m);
  out += "`\n• **Memoria RAM:** `";
  append_unsigned(out, report.ram_used_mb);
  out += " MB / ";
  append_unsigned(out, report.ram_max_mb);
  out += " MB`\n• **Jugadores Conectados:** `";
  // The count shown is the list's length, so an empty list shows 0.
  append_unsigned(out, report.online_players.size());
  out += " / ";
  append_unsigned(out, report.max_players);
  // The space before the line break is part of the expected output.
  out += "` \n";
  if (report.online_players.empty()) {
    out += kEmptyList;
  } else {
    out += kListPrefix;
    for (std::size_t i = 0; i < report.online_players.size(); ++i) {
      // Names are joined with ", " and no escaping, so ["a", ""] ends in "a, ".
      if (i != 0) out += ", ";
      out += report.online_players[i];
    }
  }
  return out;
}

}  // namespace quorvane
