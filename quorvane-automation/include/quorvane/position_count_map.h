// A hash map from block position to an unsigned 32-bit count, built for the
// redstone clock guard: one look-up-or-insert per call, no removal, no
// iteration, no internal locking (the guard locks around it).
//
// Open addressing with linear probing over 16-byte slots (x, y, z, count: four
// to a cache line), capacity a power of two, grown by doubling once three
// quarters are used. An empty slot holds a reserved key; that key, should a
// caller ever use it, lives in a side slot instead, so every position is a
// valid key. The hash is keyed with a seed drawn at random per map, because
// positions come from players who could otherwise build colliding clocks on
// purpose and turn every probe into a long scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvane {

// A block position; there is no world in the key. Two positions are the same
// key only when all three coordinates are equal.
struct BlockPos {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
  friend bool operator==(const BlockPos&, const BlockPos&) = default;
};

class PositionCountMap {
 public:
  // Empty, with no capacity reserved: nothing is allocated until the first
  // insert.
  PositionCountMap();
  PositionCountMap(const PositionCountMap&) = delete;
  PositionCountMap& operator=(const PositionCountMap&) = delete;

  // The count stored for `pos`, inserted as 0 if the position is new. The
  // reference stays valid until the next call that inserts. Running out of
  // memory while growing throws std::bad_alloc.
  std::uint32_t& find_or_insert(BlockPos pos);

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

  std::uint64_t hash(BlockPos pos) const noexcept;
  std::size_t home_index(BlockPos pos) const noexcept {
    return static_cast<std::size_t>(hash(pos) >> shift_);
  }
  std::uint32_t& insert_new(BlockPos pos);
  void grow();

  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_ = 0;  // 0 or a power of two
  std::size_t size_ = 0;      // entries in slots_ (the side slot not included)
  unsigned shift_ = 64;       // 64 - log2(capacity_): the hash's top bits pick the slot
  std::uint64_t seed_lo_;
  std::uint64_t seed_hi_;
  bool reserved_used_ = false;  // the side slot of the reserved key
  std::uint32_t reserved_count_ = 0;
};

}  // namespace quorvane
