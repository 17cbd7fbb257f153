// A block position without a world: three signed 32-bit coordinates. Two
// positions are the same key only when all three are equal.
#pragma once

#include <cstdint>

namespace common {

struct BlockPos {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;

  friend constexpr bool operator==(const BlockPos&, const BlockPos&) = default;
};

static_assert(sizeof(BlockPos) == 12);

}  // namespace common
