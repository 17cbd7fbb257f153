// Keys and records of the block store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/hashing.h"

namespace vellicor {

// One block: world name compared byte for byte (case matters, no
// normalisation) and its integer coordinates.
struct BlockKey {
  std::string world;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  friend bool operator==(const BlockKey&, const BlockKey&) = default;
};

// A borrowed key, for lookups that must not allocate a std::string.
struct BlockKeyView {
  std::string_view world;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  friend bool operator==(const BlockKey& a, const BlockKeyView& b) noexcept {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.world == b.world;
  }
};

inline BlockKeyView view_of(const BlockKey& key) noexcept {
  return {key.world, key.x, key.y, key.z};
}

// The record of one block. It carries its own copy of the key so that a
// record alone is enough to write its database row.
struct VellicorBlockData {
  std::string world;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::string id;
  std::string data;  // "" when the block has no data; never absent

  friend bool operator==(const VellicorBlockData&, const VellicorBlockData&) = default;
};

// Seeded hash over all four key components; equal for a key and its view.
struct BlockKeyHash {
  std::uint64_t seed;
  explicit BlockKeyHash(std::uint64_t s) noexcept : seed(s) {}
  std::uint64_t operator()(const BlockKeyView& key) const noexcept {
    return common::hash_coords(common::hash_bytes(key.world, seed), key.x, key.y, key.z);
  }
  std::uint64_t operator()(const BlockKey& key) const noexcept { return (*this)(view_of(key)); }
};

}  // namespace vellicor
