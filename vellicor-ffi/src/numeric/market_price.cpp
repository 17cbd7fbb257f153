#include "market_price.h"

#include <cmath>

namespace vellicor {

namespace {

// ln 11: a demand ratio of 10 maps to a log term of exactly 1.
constexpr double kLn11 = 2.3978952727983707;

}  // namespace

double calculate_market_price(const MarketPriceInputs& in) noexcept {
  // Comparisons written so that NaN falls to the neutral value.
  const double demand = in.market_demand > 0.0 ? in.market_demand : 0.0;
  const double supply = in.market_supply > 1.0 ? in.market_supply : 1.0;
  const double log_ratio = std::log1p(demand / supply);
  const double demand_factor = ((log_ratio / kLn11) * 0.65) + 0.9;

  const double units = static_cast<double>(in.volume > 0 ? in.volume : 0);
  const double volume_raw = (in.volume_weight * units) + 1.0;
  double volume_factor;
  if (std::isnan(volume_raw)) {
    volume_factor = in.volume_cap;
  } else if (std::isnan(in.volume_cap)) {
    volume_factor = volume_raw;
  } else {
    volume_factor = in.volume_cap < volume_raw ? in.volume_cap : volume_raw;
  }

  double multiplier = in.global_multiplier * (volume_factor * demand_factor);
  // Lower bound first, then upper: this order is what makes inverted bounds
  // resolve to max_multiplier. NaN compares false and passes through.
  if (multiplier < in.min_multiplier) multiplier = in.min_multiplier;
  if (multiplier > in.max_multiplier) multiplier = in.max_multiplier;

  const double cents = std::round((in.base_price * multiplier) * 100.0);
  return cents > 1.0 ? cents / 100.0 : 1.0 / 100.0;
}

}  // namespace vellicor
