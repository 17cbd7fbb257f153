/*
 * Tests within_aura at its edges: a point exactly on the sphere counts as inside, the two points
 * can swap places, the radius acts squared so its sign is ignored, a NaN anywhere gives false, and
 * overflowed squares compare as infinities.
 */
#include "common/aura.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Aura, BoundaryRadiusAndNaN) {
  EXPECT_TRUE(common::within_aura(0, 0, 0, 3, 4, 0, 5));  // 25 >= 25: on the sphere
  EXPECT_FALSE(common::within_aura(0, 0, 0, 3, 4, 0, 4.999));
  EXPECT_TRUE(common::within_aura(3, 4, 0, 0, 0, 0, 5));   // symmetric
  EXPECT_TRUE(common::within_aura(1, 2, 3, 1, 2, 3, 0));   // identical points, radius 0
  EXPECT_TRUE(common::within_aura(0, 0, 0, 3, 4, 0, -5));  // negative radius squares away
  EXPECT_FALSE(common::within_aura(0, 0, 0, 3, 4, 0, -4.999));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The other arguments give identical points with radius 1, which alone would pass, so each false
  // comes from the NaN.
  for (int position = 0; position < 7; ++position) {
    double args[7] = {0, 0, 0, 0, 0, 0, 1};
    args[position] = nan;
    EXPECT_FALSE(common::within_aura(args[0], args[1], args[2], args[3], args[4], args[5], args[6]))
        << "NaN at argument " << position;
  }
  const double inf = std::numeric_limits<double>::infinity();
  // Overflowing squares are ordinary infinities: inf >= inf holds.
  EXPECT_TRUE(common::within_aura(0, 0, 0, 1e300, 0, 0, inf));
  // 1e150 squared is 1e300, finite, while 1e300 squared overflows to infinity.
  EXPECT_FALSE(common::within_aura(0, 0, 0, 1e300, 0, 0, 1e150));
}

}  // namespace
