#include "vellicor/hashing.h"

#include <sched.h>
#include <sys/random.h>

#include <atomic>
#include <bit>
#include <ctime>

namespace vellicor {

std::uint64_t random_hash_seed() noexcept {
  std::uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  // Entropy not available yet (very early boot): still differ between maps
  // and processes. The seed only spreads keys; it guards no secret.
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto stack_address = reinterpret_cast<std::uintptr_t>(&seed);
  return hash_mix(static_cast<std::uint64_t>(now.tv_nsec) ^ stack_address,
                  counter.fetch_add(1, std::memory_order_relaxed) ^ kHashK3);
}

std::size_t default_shard_count() noexcept {
  // sched_getaffinity is a system call: unlike get_nprocs it reads no file.
  std::size_t cpus = 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int counted = CPU_COUNT(&set);
    if (counted > 0) cpus = static_cast<std::size_t>(counted);
  }
  return std::bit_ceil(4 * cpus);
}

}  // namespace vellicor
