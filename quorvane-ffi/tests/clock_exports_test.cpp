// quorvane_evaluate_clock through the built library, as a host calls it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "quorvane_library.h"
#include "quorvane_ffi.h"

namespace {

using EvaluateClock = uint8_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);

EvaluateClock evaluate_clock() {
  EvaluateClock fn = QUORVANE_EXPORT(quorvane_evaluate_clock);
  EXPECT_NE(fn, nullptr);
  return fn;
}

// Each test uses its own positions: the guard is one per process.
TEST(ClockExport, ProcessGuardUses40And2) {
  const EvaluateClock evaluate = evaluate_clock();
  for (int i = 1; i <= 39; ++i) ASSERT_EQ(evaluate(10, 64, -20, 1, 0), 0) << "event " << i;
  EXPECT_EQ(evaluate(10, 64, -20, 1, 0), 1);
  EXPECT_EQ(evaluate(10, 64, -20, 1, 0), 1);
  for (int i = 42; i <= 300; ++i) ASSERT_EQ(evaluate(10, 64, -20, 1, 0), 2) << "event " << i;
  EXPECT_EQ(evaluate(10, 64, -21, 1, 0), 0);  // a neighbour is counted separately
}

TEST(ClockExport, AnyNonzeroFlagIsTrue) {
  const EvaluateClock evaluate = evaluate_clock();
  const int32_t truthy[] = {1, 2, -1, INT32_MIN, INT32_MAX};
  int counted = 0;
  while (counted < 45) {
    for (int32_t flag : truthy) {
      // Exempt (any nonzero value) or not an activation: 0, and not counted.
      EXPECT_EQ(evaluate(-5, 70, 5, 0, 0), 0);
      EXPECT_EQ(evaluate(-5, 70, 5, 1, flag), 0);
      EXPECT_EQ(evaluate(-5, 70, 5, flag, flag), 0);
      // Counted with any nonzero activation flag.
      ++counted;
      const uint8_t expected = counted < 40 ? 0 : counted < 42 ? 1 : 2;
      EXPECT_EQ(evaluate(-5, 70, 5, flag, 0), expected) << "event " << counted;
    }
  }
}

}  // namespace
