// Seeded hashing for the hash tables of both libraries.
//
// The mixing step is a 64x64->128-bit multiply folded back to 64 bits, the
// core of the wyhash family: a couple of cycles per call, and every output bit
// depends on every input bit, which matters because ShardedMap takes the shard
// from the top bits and the slot from the bottom bits of one hash.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/system_random.h"
#include "common/usable_cpus.h"

namespace common {

inline constexpr std::uint64_t kHashK0 = 0xa0761d6478bd642fULL;
inline constexpr std::uint64_t kHashK1 = 0xe7037ed1a0b428dbULL;
inline constexpr std::uint64_t kHashK2 = 0x8ebc6af09c88c6e3ULL;
inline constexpr std::uint64_t kHashK3 = 0x589965cc75374cc3ULL;

inline std::uint64_t hash_mix(std::uint64_t a, std::uint64_t b) noexcept {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

namespace detail {
inline std::uint64_t load64(const unsigned char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint64_t load32(const unsigned char* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace detail

// Hash of a byte string, 16 bytes per round; short strings (world names)
// take one or two multiplies.
inline std::uint64_t hash_bytes(std::string_view bytes, std::uint64_t seed) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::uint64_t h = seed ^ hash_mix(n ^ kHashK0, kHashK1);
  while (n > 16) {
    h = hash_mix(detail::load64(p) ^ kHashK1 ^ h, detail::load64(p + 8) ^ kHashK2);
    p += 16;
    n -= 16;
  }
  std::uint64_t a = 0, b = 0;
  if (n >= 8) {
    a = detail::load64(p);
    b = detail::load64(p + n - 8);
  } else if (n >= 4) {
    a = detail::load32(p);
    b = detail::load32(p + n - 4);
  } else if (n > 0) {
    a = (std::uint64_t{p[0]} << 16) | (std::uint64_t{p[n >> 1]} << 8) | p[n - 1];
  }
  return hash_mix(a ^ kHashK1 ^ h, b ^ kHashK2 ^ bytes.size());
}

// Folds three 32-bit coordinates into a running hash.
inline std::uint64_t hash_coords(std::uint64_t h, std::int32_t x, std::int32_t y,
                                 std::int32_t z) noexcept {
  const std::uint64_t xy =
      (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(y);
  const std::uint64_t mixed = hash_mix(xy ^ kHashK2 ^ h, static_cast<std::uint32_t>(z) ^ kHashK3);
  return hash_mix(mixed ^ kHashK0, h ^ kHashK1);
}

// A fresh random 64-bit seed from the kernel (common/system_random.h),
// drawn per map.
inline std::uint64_t random_hash_seed() noexcept {
  std::uint64_t seed = 0;
  if (system_random_bytes(&seed, sizeof seed)) return seed;
  // Entropy not available yet (very early boot): still differ between maps
  // and processes. The seed only spreads keys; it guards no secret.
  static std::atomic<std::uint64_t> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto stack_address = reinterpret_cast<std::uintptr_t>(&seed);
  return hash_mix(static_cast<std::uint64_t>(now) ^ stack_address,
                  counter.fetch_add(1, std::memory_order_relaxed) ^ kHashK3);
}

// 4 x the CPUs this process may run on, rounded up to a power of two, and at
// least kMinDefaultShards. The floor keeps each shard's table small: a table
// that grows under its shard's lock touches fresh memory and moves entries
// in proportion to its size, so 1,024 tables of a 10-million-entry map each
// grow whole in a fraction of a millisecond, where 8 tables would take tens
// of milliseconds or a spread growth (see flat_table.h). An empty shard
// costs two cache lines; counting all entries takes one shared lock per
// shard.
inline constexpr std::size_t kMinDefaultShards = 1024;
inline std::size_t default_shard_count() noexcept {
  return std::bit_ceil(std::max(kMinDefaultShards, 4 * usable_cpu_count()));
}

}  // namespace common
