// The energy network: every node in the map forms one network with no
// cables or losses. A solve pools generator output, serves consumer demand
// and settles the difference against the capacitors, greedily in the map's
// iteration order (shard order, then table layout: random per process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vellicor/block_pos.h"
#include "vellicor/energy_node.h"
#include "vellicor/sharded_map.h"

namespace vellicor {

class EnergyNetGraphSolver {
 public:
  using NodeMap = ShardedMap<BlockPos, EnergyNode, BlockPosHash>;

  // An empty network with the default shard count and a random seed.
  EnergyNetGraphSolver() = default;
  // For tests and benchmarks: fixes the shard count and the seed, and so the
  // iteration order.
  EnergyNetGraphSolver(std::size_t shard_count, std::uint64_t seed) : nodes(shard_count, seed) {}

  // Puts a node at a position, handing back the node it replaced.
  std::optional<EnergyNode> put_node(BlockPos pos, EnergyNode node) {
    return nodes.insert_or_replace(pos, node);
  }
  std::optional<EnergyNode> remove_node(BlockPos pos) { return nodes.remove(pos); }

  // One solve: a read-only tally pass (shards shared), then one charge or
  // drain pass (shards exclusive) that stops as soon as nothing remains.
  // Safe to run concurrently; two concurrent solves may both count the same
  // supply, but each capacitor update is made under its shard's exclusive
  // lock, so `stored` never leaves [0, capacity] when it started there.
  EnergyTickReport solve_tick();

  NodeMap nodes;
};

}  // namespace vellicor
