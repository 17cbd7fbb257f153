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

std::uint64_t random_seed(const void* salt) noexcept {
  std::uint64_t seed = 0;
  // getrandom() is a system call, not a file read, and with GRND_NONBLOCK it
  // never waits. If it is unavailable the seed still differs per map and per
  // run, which is all a defence against built-in collisions needs.
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    seed = static_cast<std::uint64_t>(
               std::chrono::steady_clock::now().time_since_epoch().count()) ^
           reinterpret_cast<std::uintptr_t>(salt);
    seed = folded_multiply(seed ^ 0x9E3779B97F4A7C15ULL, 0xD6E8FEB86659FD93ULL);
  }
  return seed;
}

}  // namespace

PositionCountMap::PositionCountMap()
    : seed_lo_(random_seed(this)),
      // The top bit keeps the second factor of the hash away from zero.
      seed_hi_(random_seed(&seed_lo_) | (1ULL << 63)) {}

std::uint64_t PositionCountMap::hash(BlockPos pos) const noexcept {
  const std::uint64_t xy = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos.x)) << 32) |
                           static_cast<std::uint32_t>(pos.y);
  const std::uint64_t z = static_cast<std::uint32_t>(pos.z);
  const std::uint64_t h = folded_multiply(xy ^ seed_lo_, z ^ seed_hi_);
  // A second, unkeyed round spreads the fold into the top bits, which pick the
  // slot.
  return folded_multiply(h ^ 0xA0761D6478BD642FULL, 0xE7037ED1A0B428DBULL);
}

std::uint32_t& PositionCountMap::find_or_insert(BlockPos pos) {
  if (pos == kEmptyKey) [[unlikely]] {
    reserved_used_ = true;
    return reserved_count_;
  }
  if (capacity_ != 0) [[likely]] {
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = home_index(pos);; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.pos == pos) return slot.count;
      if (slot.pos == kEmptyKey) break;
    }
  }
  return insert_new(pos);
}

const std::uint32_t* PositionCountMap::find(BlockPos pos) const noexcept {
  if (pos == kEmptyKey) return reserved_used_ ? &reserved_count_ : nullptr;
  if (capacity_ == 0) return nullptr;
  const std::size_t mask = capacity_ - 1;
  for (std::size_t i = home_index(pos);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.pos == pos) return &slot.count;
    if (slot.pos == kEmptyKey) return nullptr;
  }
}

std::uint32_t& PositionCountMap::insert_new(BlockPos pos) {
  // Keep at least a quarter of the slots empty: probe runs stay short and a
  // search always ends at an empty slot.
  if ((size_ + 1) * 4 > capacity_ * 3) grow();
  const std::size_t mask = capacity_ - 1;
  std::size_t i = home_index(pos);
  while (!(slots_[i].pos == kEmptyKey)) i = (i + 1) & mask;
  slots_[i] = Slot{pos, 0};
  ++size_;
  return slots_[i].count;
}

void PositionCountMap::grow() {
  const std::size_t new_capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
  std::unique_ptr<Slot[]> fresh(new Slot[new_capacity]);
  for (std::size_t i = 0; i < new_capacity; ++i) fresh[i] = Slot{kEmptyKey, 0};
  std::unique_ptr<Slot[]> old = std::move(slots_);
  const std::size_t old_capacity = capacity_;
  slots_ = std::move(fresh);
  capacity_ = new_capacity;
  shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(new_capacity));
  const std::size_t mask = capacity_ - 1;
  for (std::size_t j = 0; j < old_capacity; ++j) {
    const Slot& slot = old[j];
    if (slot.pos == kEmptyKey) continue;
    std::size_t i = home_index(slot.pos);
    while (!(slots_[i].pos == kEmptyKey)) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace quorvane
