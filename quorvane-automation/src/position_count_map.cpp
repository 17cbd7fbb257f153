#include "quorvane/position_count_map.h"

#include <sys/random.h>

#include <chrono>
#include <climits>

namespace quorvane {
namespace {

// Marks an empty slot. A real position equal to it is kept in the side slot.
constexpr BlockPos kEmptyKey{INT32_MIN, INT32_MIN, INT32_MIN};
constexpr std::size_t kFirstCapacity = 16;

// Folded 64x64->128-bit multiply: both halves of the product mixed together.
inline std::uint64_t folded_multiply(std::uint64_t a, std::uint64_t b) noexcept {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t random_key(const void* salt) noexcept {
  std::uint64_t key = 0;
  // getrandom() is a system call, not a file read, and with GRND_NONBLOCK it
  // never waits. If it is unavailable the key still differs per hasher and per
  // run, which is all a defence against built-in collisions needs.
  if (getrandom(&key, sizeof key, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof key)) {
    key = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          reinterpret_cast<std::uintptr_t>(salt);
    key = folded_multiply(key ^ 0x9E3779B97F4A7C15ULL, 0xD6E8FEB86659FD93ULL);
  }
  return key;
}

inline std::size_t slot_index(std::uint64_t hash, unsigned shift) noexcept {
  return static_cast<std::size_t>(hash >> shift);
}

}  // namespace

PositionHasher::PositionHasher() noexcept
    : key_lo_(random_key(this)),
      // The top bit keeps the second factor of the first multiply away from zero.
      key_hi_(random_key(&key_lo_) | (1ULL << 63)) {}

std::uint64_t PositionHasher::operator()(BlockPos pos) const noexcept {
  const std::uint64_t xy = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos.x)) << 32) |
                           static_cast<std::uint32_t>(pos.y);
  const std::uint64_t z = static_cast<std::uint32_t>(pos.z);
  const std::uint64_t h = folded_multiply(xy ^ key_lo_, z ^ key_hi_);
  // A second, unkeyed round spreads the fold into the top bits, which pick the
  // slot.
  return folded_multiply(h ^ 0xA0761D6478BD642FULL, 0xE7037ED1A0B428DBULL);
}

PositionCountMap::PositionCountMap(PositionHasher hasher) noexcept : hasher_(hasher) {}

PositionCountMap::~PositionCountMap() { delete[] slots_; }

std::uint32_t& PositionCountMap::find_or_insert(BlockPos pos, std::uint64_t hash) {
  if (pos == kEmptyKey) [[unlikely]] {
    reserved_used_ = true;
    return reserved_count_;
  }
  Slot* const slots = slots_;
  if (slots != nullptr) [[likely]] {
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = slot_index(hash, shift_);;
         i = (i + 1) & mask) {
      Slot& slot = slots[i];
      if (slot.pos == pos) return slot.count;
      if (slot.pos == kEmptyKey) break;
    }
  }
  return insert_new(pos, hash);
}

const std::uint32_t* PositionCountMap::find(BlockPos pos) const noexcept {
  if (pos == kEmptyKey) return reserved_used_ ? &reserved_count_ : nullptr;
  const Slot* const slots = slots_;
  if (slots == nullptr) return nullptr;
  const std::size_t mask = capacity_ - 1;
  for (std::size_t i = slot_index(hash(pos), shift_);;
       i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (slot.pos == pos) return &slot.count;
    if (slot.pos == kEmptyKey) return nullptr;
  }
}

std::uint32_t& PositionCountMap::insert_new(BlockPos pos, std::uint64_t hash) {
  // Keep at least a quarter of the slots empty: probe runs stay short and a
  // search always ends at an empty slot.
  if ((size_ + 1) * 4 > capacity_ * 3) grow();
  Slot* const slots = slots_;
  const std::size_t mask = capacity_ - 1;
  std::size_t i = slot_index(hash, shift_);
  while (!(slots[i].pos == kEmptyKey)) i = (i + 1) & mask;
  slots[i] = Slot{pos, 0};
  ++size_;
  return slots[i].count;
}

void PositionCountMap::grow() {
  const std::size_t old_capacity = capacity_;
  Slot* const old_slots = slots_;
  const std::size_t new_capacity = old_capacity == 0 ? kFirstCapacity : old_capacity * 2;
  Slot* const slots = new Slot[new_capacity];
  for (std::size_t i = 0; i < new_capacity; ++i) slots[i] = Slot{kEmptyKey, 0};
  const unsigned shift = 64 - static_cast<unsigned>(__builtin_ctzll(new_capacity));
  const std::size_t mask = new_capacity - 1;
  for (std::size_t j = 0; j < old_capacity; ++j) {
    const Slot& slot = old_slots[j];
    if (slot.pos == kEmptyKey) continue;
    std::size_t i = slot_index(hasher_(slot.pos), shift);
    while (!(slots[i].pos == kEmptyKey)) i = (i + 1) & mask;
    slots[i] = slot;
  }
  slots_ = slots;
  shift_ = shift;
  capacity_ = new_capacity;
  delete[] old_slots;
}

}  // namespace quorvane
