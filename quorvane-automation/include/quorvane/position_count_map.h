// A hash map from block position to an unsigned 32-bit count, built for the
// redstone clock guard: one look-up-or-insert per call, no removal, no
// iteration, no internal locking (the guard locks around it).
//
// Open addressing with linear probing over 16-byte slots (x, y, z, count: four
// to a cache line), capacity a power of two, grown by doubling once three
// quarters are used. An empty slot holds a reserved key; that key, should a
// caller ever use it, lives in a side slot instead, so every position is a
// valid key. The hash is keyed with a seed drawn at random, because positions
// come from players who could otherwise build colliding clocks on purpose and
// turn every probe into a long scan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/block_pos.h"

namespace quorvane {

using common::BlockPos;

// The keyed position hash. Maps built with the same hasher agree on every
// hash, so a caller that looks one position up in several maps hashes it once.
class PositionHasher {
 public:
  // A hasher with a fresh random key.
  PositionHasher() noexcept;
  std::uint64_t operator()(BlockPos pos) const noexcept;

 private:
  std::uint64_t key_lo_;
  std::uint64_t key_hi_;
};

class PositionCountMap {
 public:
  // Empty, with no capacity reserved: nothing is allocated until the first
  // insert.
  explicit PositionCountMap(PositionHasher hasher = PositionHasher()) noexcept;
  ~PositionCountMap();
  PositionCountMap(const PositionCountMap&) = delete;
  PositionCountMap& operator=(const PositionCountMap&) = delete;

  std::uint64_t hash(BlockPos pos) const noexcept { return hasher_(pos); }

  // The count stored for `pos`, inserted as 0 if the position is new. The
  // reference stays valid until the next call that inserts. Running out of
  // memory while growing throws std::bad_alloc. `hash` must be hash(pos).
  std::uint32_t& find_or_insert(BlockPos pos, std::uint64_t hash);
  std::uint32_t& find_or_insert(BlockPos pos) { return find_or_insert(pos, hash(pos)); }

  // The count stored for `pos`, or nullptr when the position was never
  // inserted.
  const std::uint32_t* find(BlockPos pos) const noexcept;

  std::size_t size() const noexcept { return size_; }

 private:
  struct Slot {
    BlockPos pos;
    std::uint32_t count;
  };
  static_assert(sizeof(Slot) == 16);

  std::uint32_t& insert_new(BlockPos pos, std::uint64_t hash);
  void grow();

  const PositionHasher hasher_;
  Slot* slots_ = nullptr;
  unsigned shift_ = 64;  // 64 - log2(capacity): the hash's top bits pick the slot
  std::size_t capacity_ = 0;         // 0 or a power of two
  std::size_t size_ = 0;             // entries in the table (the side slot not included)
  bool reserved_used_ = false;       // the side slot of the reserved key
  std::uint32_t reserved_count_ = 0;
};

}  // namespace quorvane
