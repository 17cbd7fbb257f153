// The machine ticker: advances the process-wide tick counter and counts the
// machines (the stored blocks). No per-machine work happens here.
#pragma once

#include <atomic>
#include <cstdint>

#include "vellicor/block_storage.h"

namespace vellicor {

struct MachineTick {
  std::uint64_t tick_index;       // counter value before this tick advanced it
  std::uint64_t machines_ticked;  // blocks counted, shard by shard
};

class TickerEngine {
 public:
  // One atomic fetch-and-add (no lock), then the store's block count.
  MachineTick tick_all_machines(const BlockStorageEngine& store) noexcept;

  std::atomic<std::uint64_t> tick_counter{0};
};

}  // namespace vellicor
