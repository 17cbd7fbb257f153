// The server status message export.
#include "quorvane_ffi.h"

#include "common/owned_string.h"
#include "quorvane/status_report.h"

extern "C" char* quorvane_format_tps_message(uint64_t ram_used_mb, uint64_t ram_max_mb,
                                             uint32_t /*online_players_unused*/,
                                             uint32_t max_players, double tps_1m, double tps_5m,
                                             double tps_15m) noexcept {
  // The report has no player names here, so the message always shows 0
  // connected players and the empty-list line, whatever the host passes in
  // the third parameter.
  const quorvane::ServerStatusReport report{.tps_1m = tps_1m,
                                            .tps_5m = tps_5m,
                                            .tps_15m = tps_15m,
                                            .ram_used_mb = ram_used_mb,
                                            .ram_max_mb = ram_max_mb,
                                            .online_players = {},
                                            .max_players = max_players};
  return common::to_owned_c_string(quorvane::build_discord_status_message(report));
}
