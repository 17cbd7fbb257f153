// The server status report and its rendering as a Spanish Markdown message
// for a Discord channel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct ServerStatusReport {
  double tps_1m;  // ticks per second over the last minute; decides the rating
  double tps_5m;
  double tps_15m;
  std::uint64_t ram_used_mb;
  std::uint64_t ram_max_mb;
  // Connected players in display order; the list's length is the player count.
  std::vector<std::string> online_players;
  std::uint32_t max_players;
};

// "🟢 Excelente" from 19.5 up, "🟡 Aceptable" from 17.0 up, else (NaN
// included) "🔴 Carga Alta". Compares the value as given, not as shown, so
// 19.499 rates Aceptable although it is shown as 19.50.
std::string_view performance_rating(double tps_1m) noexcept;

// A tick rate as shown: fixed point with exactly two decimals, correctly
// rounded from the exact binary value (an exact tie goes to the even digit),
// no separators, a negative value keeps its sign ("-0.00" included), any NaN
// is "NaN", infinities are "inf" and "-inf". Independent of the C locale, which
// a host process may have set to one with a decimal comma.
void append_tps(std::string& out, double tps);
std::string format_tps(double tps);

// The whole message, byte for byte, ending with the player-list line and no
// line break after it. Player names are inserted unchanged (no escaping).
std::string build_discord_status_message(const ServerStatusReport& report);

}  // namespace quorvane
