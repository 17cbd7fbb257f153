// The boss catalogue and aura exports; neither keeps any state.
#include "common/aura.h"
#include "common/utf8.h"
#include "quorvane/boss.h"
#include "quorvane_ffi.h"

extern "C" int quorvane_is_boss_natural(const char* boss_id) noexcept {
  const auto id = common::utf8_arg(boss_id);
  // utf8_arg gives no value for null or invalid UTF-8 ("kraken\xFF"), and the && then answers 0
  // before *id is read.
  return id && quorvane::BossType::from_id(*id).is_natural() ? 1 : 0;
}

extern "C" int quorvane_check_boss_aura(double x1, double y1, double z1, double x2, double y2, double z2,
                                        double radius) noexcept {
  // A distance of 5 with radius 5 gives 1; any NaN argument gives 0.
  return common::within_aura(x1, y1, z1, x2, y2, z2, radius) ? 1 : 0;
}
