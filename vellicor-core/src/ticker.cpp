/*
 * Gives each caller a distinct tick number, paired with the store's current count.
 */
#include "vellicor/ticker.h"

namespace vellicor {

MachineTick TickerEngine::tick_all_machines(const BlockStorageEngine& store) noexcept {
  const std::uint64_t index = tick_counter.fetch_add(1, std::memory_order_relaxed);
  return {index, store.count()};
}

}  // namespace vellicor
