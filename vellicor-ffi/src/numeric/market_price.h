// The market price formula: a base price times a multiplier built from the
// demand/supply ratio, the traded volume and a global factor, clamped to
// [min_multiplier, max_multiplier] and rounded to whole hundredths.
#pragma once

#include <cstdint>

namespace vellicor {

struct MarketPriceInputs {
  double base_price;
  double market_demand;  // negative and NaN count as 0
  double market_supply;  // below 1 and NaN count as 1
  double min_multiplier;
  double max_multiplier;
  double volume_weight;
  double volume_cap;  // NaN: no cap
  double global_multiplier;
  int64_t volume;  // negative counts as 0
};

// Returns the price in whole hundredths (cents / 100), never below 0.01; any
// NaN reaching the rounding step gives 0.01. Every step is one IEEE double
// operation in a fixed order with the C library's log1p and round, so the
// result is reproducible to the last bit (build with -ffp-contract=off).
//
// Bounds are meant to satisfy min_multiplier <= max_multiplier with neither
// NaN. Outside that the result is still deterministic: the clamp tests the
// lower bound first and then the upper, so with min > max the multiplier
// always ends up as max_multiplier (unless it is NaN), and a NaN bound
// clamps nothing on its side.
double calculate_market_price(const MarketPriceInputs& in) noexcept;

}  // namespace vellicor
