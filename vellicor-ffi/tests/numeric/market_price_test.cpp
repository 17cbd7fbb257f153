#include "numeric/market_price.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using vellicor::calculate_market_price;
using vellicor::MarketPriceInputs;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The reference market: bounds 0.5..2.0, 0.01 per unit of volume up to 1.5.
MarketPriceInputs market(double base, double demand, double supply, int64_t volume) {
  return {base, demand, supply, 0.5, 2.0, 0.01, 1.5, 1.0, volume};
}

struct PriceCase {
  const char* what;
  MarketPriceInputs in;
  double expected;
};

// Prices are compared bit for bit: the formula is fixed to the last bit.
void expect_same_bits(double expected, double actual, const char* what) {
  EXPECT_EQ(std::bit_cast<uint64_t>(expected), std::bit_cast<uint64_t>(actual))
      << what << ": expected " << expected << ", got " << actual;
}

TEST(MarketPrice, MatchesReferenceValuesBitForBit) {
  MarketPriceInputs capped_ratio = market(12.34, 5, 20, 3);
  capped_ratio.volume_weight = 0.05;
  capped_ratio.volume_cap = 2.0;
  MarketPriceInputs no_cap = market(100, 0, 1, 40);
  no_cap.volume_cap = kNaN;
  no_cap.max_multiplier = 10.0;
  const PriceCase cases[] = {
      {"ratio 0 gives factor 0.9", market(100, 0, 1, 0), 90.0},
      {"ratio 10 gives factor exactly 1.55", market(100, 10, 1, 0), 155.0},
      {"2.015 clamped to the upper bound", market(100, 10, 1, 30), 200.0},
      {"volume factor stops at the cap", market(100, 10, 1, 80), 200.0},
      {"supply below 1 and negative volume", market(100, 3, 0, -5), 127.58},
      {"weighted volume, cap not reached", capped_ratio, 13.63},
      {"tiny base price floors at 0.01", market(0.001, 0, 1, 0), 0.01},
      {"negative base price floors at 0.01", market(-100, 10, 1, 0), 0.01},
      {"NaN demand and supply count as 0 and 1", market(100, kNaN, kNaN, 0), 90.0},
      {"negative demand counts as 0", market(100, -7, 1, 0), 90.0},
      {"infinite demand and supply: NaN ratio", market(100, kInf, kInf, 0), 0.01},
      {"infinite demand, finite supply", market(100, kInf, 4, 0), 200.0},
      // v = 0.01 * 40 + 1 = 1.4 exactly as doubles go, times 0.9, no cap.
      {"NaN cap leaves the volume factor alone", no_cap, 126.0},
      {"NaN base price", market(kNaN, 0, 1, 0), 0.01},
      {"huge volume saturates at the cap", market(100, 0, 1, INT64_MAX), 135.0},
      {"lower bound lifts the multiplier", {100, 0, 1, 1.0, 2.0, 0.01, 1.5, 0.5, 0}, 100.0},
  };
  for (const PriceCase& c : cases)
    expect_same_bits(c.expected, calculate_market_price(c.in), c.what);
}

TEST(MarketPrice, NaNMultiplierGivesFloorPrice) {
  MarketPriceInputs in = market(100, 0, 1, 0);
  in.global_multiplier = kNaN;
  expect_same_bits(0.01, calculate_market_price(in), "NaN global multiplier");
  in = market(100, 0, 1, 5);
  in.volume_weight = kNaN;  // v is NaN, so the cap is taken
  expect_same_bits(0.01 * std::round(100 * (1.5 * 0.9) * 100.0), calculate_market_price(in),
                   "NaN weight takes the cap");
  in.volume_cap = kNaN;  // both NaN: the multiplier is NaN
  expect_same_bits(0.01, calculate_market_price(in), "NaN weight and cap");
}

TEST(MarketPrice, RoundsHalfCentsAwayFromZero) {
  // Bounds 1..1 pin the multiplier to exactly 1, so the cents are exact.
  auto at_multiplier_one = [](double base) {
    return MarketPriceInputs{base, 0, 1, 1.0, 1.0, 0.01, 1.5, 1.0, 0};
  };
  expect_same_bits(1.13, calculate_market_price(at_multiplier_one(1.125)), "112.5 cents");
  expect_same_bits(1.14, calculate_market_price(at_multiplier_one(1.135)), "113.5 cents");
  // 1.005 is stored just below 1.005, so its 100.49999... cents round down.
  expect_same_bits(1.0, calculate_market_price(at_multiplier_one(1.005)), "100.4999 cents");
  // 1.5 cents is the smallest price above the floor; 1 cent itself floors.
  expect_same_bits(0.02, calculate_market_price(at_multiplier_one(0.015)), "1.5 cents");
  expect_same_bits(0.01, calculate_market_price(at_multiplier_one(0.01)), "1 cent");
}

TEST(MarketPrice, InvalidBoundsAreDeterministic) {
  // Inverted bounds resolve to max_multiplier; a NaN bound clamps nothing.
  MarketPriceInputs in = market(100, 0, 1, 0);  // unclamped multiplier 0.9
  in.min_multiplier = 3.0;
  in.max_multiplier = 1.2;
  expect_same_bits(120.0, calculate_market_price(in), "inverted, below both");
  in.min_multiplier = 0.8;
  in.max_multiplier = 0.7;
  expect_same_bits(70.0, calculate_market_price(in), "inverted, between");
  in.min_multiplier = kNaN;
  in.max_multiplier = 2.0;
  expect_same_bits(90.0, calculate_market_price(in), "NaN lower bound");
  in.min_multiplier = 1.0;
  in.max_multiplier = kNaN;
  expect_same_bits(100.0, calculate_market_price(in), "NaN upper bound");
  in.min_multiplier = kNaN;
  expect_same_bits(90.0, calculate_market_price(in), "both NaN");
}

}  // namespace
