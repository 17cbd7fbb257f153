// The energy network: every node in the map forms one network with no
// cables or losses. A solve pools generator output, serves consumer demand
// and settles the difference against the capacitors, greedily in the map's
// iteration order (shard order, then table layout: random per process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/block_pos.h"
#include "vellicor/energy_node.h"
#include "vellicor/sharded_map.h"

namespace vellicor {

// Nodes are keyed by the block position both libraries share.
using common::BlockPos;
using common::BlockPosHash;

class EnergyNetGraphSolver {
  using NodeMap = ShardedMap<BlockPos, EnergyNode, BlockPosHash>;

 public:
  // A node found by find_node(): its shard stays read-locked while the guard
  // lives, so no solve or update of that shard can run meanwhile.
  using NodeGuard = NodeMap::ReadGuard;

  // An empty network with the default shard count and a random seed.
  EnergyNetGraphSolver() = default;
  // For tests and benchmarks: fixes the shard count and the seed, and so the
  // iteration order.
  EnergyNetGraphSolver(std::size_t shard_count, std::uint64_t seed) : nodes_(shard_count, seed) {}

  // Puts a node at a position as given (a capacitor may hold more than its
  // capacity; see solve_tick), handing back the node it replaced.
  std::optional<EnergyNode> put_node(BlockPos pos, EnergyNode node) {
    return nodes_.insert_or_replace(pos, node);
  }
  // Removes the node at a position, handing it back.
  std::optional<EnergyNode> remove_node(BlockPos pos) { return nodes_.remove(pos); }

  // The node at a position, or an empty guard; see NodeGuard.
  NodeGuard find_node(BlockPos pos) const { return nodes_.find(pos); }

  // Number of nodes, one shard at a time: not a snapshot.
  std::uint64_t node_count() const { return nodes_.count(); }

  // Visits every node read-only in the order a solve visits them,
  // f(const BlockPos&, const EnergyNode&).
  template <class F>
  void for_each_node(F&& f) const {
    nodes_.for_each(f);
  }

  // One solve: a read-only tally pass (shards shared), then, when there is
  // energy to move, one charge or drain pass (shards exclusive) that stops
  // as soon as nothing remains. With supply equal to demand there is
  // nothing to move: no shard is locked exclusively and nothing is written.
  // Safe to run concurrently; two concurrent solves may both count the same
  // supply, but each capacitor update is made under its shard's exclusive
  // lock, so `stored` never leaves [0, capacity] when it started there. A
  // capacitor holding more than its capacity takes no charge and can still
  // be drained.
  EnergyTickReport solve_tick();

 private:
  NodeMap nodes_;
};

}  // namespace vellicor
