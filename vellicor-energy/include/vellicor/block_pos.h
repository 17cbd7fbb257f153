// The position of an energy node: the block position shared with the
// redstone clock guard (common/block_pos.h), hashed as the triple with the
// engine's seeded hash.
#pragma once

#include <cstdint>

#include "common/block_pos.h"
#include "vellicor/hashing.h"

namespace vellicor {

using common::BlockPos;

struct BlockPosHash {
  std::uint64_t seed;
  explicit BlockPosHash(std::uint64_t s) noexcept : seed(s) {}
  std::uint64_t operator()(const BlockPos& p) const noexcept {
    return hash_coords(seed, p.x, p.y, p.z);
  }
};

}  // namespace vellicor
