// A block position without a world: three signed 32-bit coordinates. Two
// positions are the same key only when all three are equal.
#pragma once

#include <cstdint>

#include "common/hashing.h"

namespace common {

struct BlockPos {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  friend constexpr bool operator==(const BlockPos&, const BlockPos&) = default;
};

static_assert(sizeof(BlockPos) == 12);

// The seeded position hash. Positions come from players, who could otherwise
// build colliding contraptions on purpose and turn every probe into a long
// scan, so each table draws its seed at random (random_hash_seed()). Tables
// given the same seed agree on every hash, so a caller that looks one
// position up in several of them hashes it once.
struct BlockPosHash {
  std::uint64_t seed;
  explicit BlockPosHash(std::uint64_t s) noexcept : seed(s) {}
  std::uint64_t operator()(const BlockPos& p) const noexcept {
    return hash_coords(seed, p.x, p.y, p.z);
  }
};

}  // namespace common
