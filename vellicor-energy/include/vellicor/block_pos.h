// A block position without a world: three signed 32-bit coordinates,
// compared and hashed as the triple.
#pragma once

#include <cstdint>

#include "vellicor/hashing.h"

namespace vellicor {

struct BlockPos {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  friend bool operator==(const BlockPos&, const BlockPos&) = default;
};

struct BlockPosHash {
  std::uint64_t seed;
  explicit BlockPosHash(std::uint64_t s) noexcept : seed(s) {}
  std::uint64_t operator()(const BlockPos& p) const noexcept {
    return hash_coords(seed, p.x, p.y, p.z);
  }
};

}  // namespace vellicor
