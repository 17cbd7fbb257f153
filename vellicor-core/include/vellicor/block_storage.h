// The in-memory block store: one record per block, keyed by world and
// coordinates, plus the set of keys whose database rows are out of date.
#pragma once

#include <cstdint>

#include "vellicor/block_key.h"
#include "vellicor/sharded_map.h"

namespace vellicor {

class BlockStorageEngine {
 public:
  using BlockMap = ShardedMap<BlockKey, VellicorBlockData, BlockKeyHash>;
  // Value: the change stamp of the key's latest change, so that a save can
  // tell whether the key was changed again while it was writing.
  using DirtyMap = ShardedMap<BlockKey, std::uint64_t, BlockKeyHash>;

  // An empty store; each map with the default shard count and its own seed.
  BlockStorageEngine() = default;
  // For tests: explicit shard count and seeds.
  BlockStorageEngine(std::size_t shard_count, std::uint64_t seed)
      : blocks(shard_count, seed), dirty_keys(shard_count, seed ^ kHashK3) {}

  // Number of blocks: one shared shard lock at a time, no allocation. Not a
  // snapshot: blocks inserted into an already counted shard are missed.
  std::uint64_t count() const { return blocks.count(); }

  BlockMap blocks;
  DirtyMap dirty_keys;
};

}  // namespace vellicor
