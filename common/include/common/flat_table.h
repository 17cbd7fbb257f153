// A flat hash table (the one inside each shard of a sharded map): open addressing with linear
// probing over one flat array of entries, plus one control byte per slot
// (0 = empty, else 0x80 | 7 bits of the hash) so that most mismatches are
// rejected without touching the entry. Removal shifts the following run back
// instead of leaving tombstones, so lookups never slow down with churn.
//
// Slots and control bytes live in one allocation from `Alloc`. A table that
// grows allocates its new arrays before it touches the old ones, so an
// allocation failure (which propagates) leaves the table exactly as it was.
//
// Not thread-safe: the owner (a sharded map) guards each table with a lock.
// Hashes come from the caller; the table keeps a copy of the hasher only to
// re-hash entries when it grows or shifts them back after a removal.
//
// Capacities are multiples of 8 but not powers of two: the table grows by
// half (not double) at 7/8 full, so it is always between 7/12 and 7/8 full.
// Whole-table passes (the energy solve, the save's key walk) read every slot,
// and with doubling a table could sit at 44% full, reading twice the memory
// it holds. A slot's home is the low 32 bits of the hash scaled to the
// capacity (multiply-shift), which ShardedMap's top-bit shard choice leaves
// uncorrelated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace common {

// Where a table gets its memory: plain operator new / delete, aligned.
struct HeapAllocator {
  static void* allocate(std::size_t bytes, std::size_t align) {
    return ::operator new(bytes, std::align_val_t{align});
  }
  static void deallocate(void* p, std::size_t align) noexcept {
    ::operator delete(p, std::align_val_t{align});
  }
};

template <class K, class V, class Hash, class Alloc = HeapAllocator>
class FlatTable {
 public:
  struct Entry {
    K key;
    V value;
  };

  explicit FlatTable(Hash hasher) noexcept : hasher_(std::move(hasher)) {}
  FlatTable(const FlatTable&) = delete;
  FlatTable& operator=(const FlatTable&) = delete;
  ~FlatTable() { release(); }

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return cap_; }

  template <class Q>
  Entry* find(const Q& key, std::uint64_t hash) const noexcept {
    if (size_ == 0) return nullptr;
    const std::uint8_t tag = tag_of(hash);
    for (std::size_t i = home_of(hash);; i = next(i)) {
      const std::uint8_t c = ctrl_[i];
      if (c == 0) return nullptr;
      if (c == tag && slots_[i].key == key) return &slots_[i];
    }
  }

  // Asks the CPU to fetch the control byte and slot where a key of this
  // hash starts probing: bulk inserts issue it some keys ahead, so that the
  // cache misses of a large table overlap instead of following each other.
  void prefetch(std::uint64_t hash) const noexcept {
    if (cap_ == 0) return;
    const std::size_t i = home_of(hash);
    __builtin_prefetch(ctrl_ + i);
    __builtin_prefetch(slots_ + i, 1);
  }

  // Finds the key's entry or inserts one built from make_entry(); returns the
  // entry and whether it was inserted.
  template <class Q, class MakeEntry>
  std::pair<Entry*, bool> find_or_insert(const Q& key, std::uint64_t hash, MakeEntry&& make_entry) {
    if (Entry* found = find(key, hash)) return {found, false};
    if ((size_ + 1) * 8 > capacity() * 7) grow();
    const std::size_t i = free_slot(hash);
    ::new (static_cast<void*>(&slots_[i])) Entry(make_entry());
    ctrl_[i] = tag_of(hash);
    ++size_;
    return {&slots_[i], true};
  }

  // Makes room for n entries in all, so that inserting up to that many
  // allocates nothing more. Never shrinks.
  void reserve(std::size_t n) {
    const std::size_t wanted = round_up8((n * 8 + 6) / 7);
    if (wanted > capacity()) rehash(wanted < 16 ? 16 : wanted);
  }

  // Removes the entry (which must belong to this table) and shifts the rest
  // of its probe run back into place.
  void erase(Entry* entry) noexcept {
    std::size_t hole = static_cast<std::size_t>(entry - slots_);
    slots_[hole].~Entry();
    for (std::size_t j = next(hole); ctrl_[j] != 0; j = next(j)) {
      const std::size_t home = home_of(hasher_(slots_[j].key));
      // Move entry j back only if its home slot is not in (hole, j].
      if (distance(home, j) >= distance(hole, j)) {
        ::new (static_cast<void*>(&slots_[hole])) Entry(std::move(slots_[j]));
        slots_[j].~Entry();
        ctrl_[hole] = ctrl_[j];
        hole = j;
      }
    }
    ctrl_[hole] = 0;
    --size_;
  }

  // Calls f(key, value) for each entry in slot order; stops early when f
  // returns false (f may also return void). Control bytes are read eight at
  // a time and occupied slots picked out by their high bit, so a sparse
  // table costs one well-predicted branch per eight slots, not one per slot.
  template <class F>
  bool for_each(F&& f) const {
    const std::size_t cap = capacity();  // 0 or a multiple of 8
    for (std::size_t base = 0; base < cap; base += 8) {
      std::uint64_t word;
      std::memcpy(&word, ctrl_ + base, 8);
      std::uint64_t occupied = word & 0x8080808080808080ULL;
      while (occupied != 0) {
        const std::size_t i = base + (static_cast<std::size_t>(__builtin_ctzll(occupied)) >> 3);
        occupied &= occupied - 1;
        if constexpr (std::is_same_v<decltype(f(slots_[i].key, slots_[i].value)), bool>) {
          if (!f(static_cast<const K&>(slots_[i].key), slots_[i].value)) return false;
        } else {
          f(static_cast<const K&>(slots_[i].key), slots_[i].value);
        }
      }
    }
    return true;
  }

  const Hash& hasher() const noexcept { return hasher_; }

  // Exchanges the contents (and hashers) of two tables.
  void swap(FlatTable& other) noexcept {
    std::swap(hasher_, other.hasher_);
    std::swap(ctrl_, other.ctrl_);
    std::swap(slots_, other.slots_);
    std::swap(cap_, other.cap_);
    std::swap(size_, other.size_);
  }

 private:
  static std::uint8_t tag_of(std::uint64_t hash) noexcept {
    // Bits 32..38: independent of the low slot bits and of the top shard bits.
    return static_cast<std::uint8_t>(0x80 | ((hash >> 32) & 0x7F));
  }

  static std::size_t round_up8(std::size_t n) noexcept { return (n + 7) & ~std::size_t{7}; }

  std::size_t home_of(std::uint64_t hash) const noexcept {
    return static_cast<std::size_t>(((hash & 0xFFFFFFFFu) * cap_) >> 32);
  }
  std::size_t next(std::size_t i) const noexcept { return i + 1 == cap_ ? 0 : i + 1; }
  // Probe steps from slot `from` forward to slot `to`, wrapping around.
  std::size_t distance(std::size_t from, std::size_t to) const noexcept {
    return to >= from ? to - from : to + cap_ - from;
  }

  std::size_t free_slot(std::uint64_t hash) const noexcept {
    std::size_t i = home_of(hash);
    while (ctrl_[i] != 0) i = next(i);
    return i;
  }

  void grow() { rehash(capacity() == 0 ? 16 : round_up8(capacity() + capacity() / 2)); }

  // Everything that can fail (the allocation) happens before the table
  // changes; moving the entries over cannot fail.
  void rehash(std::size_t new_cap) {
    static_assert(std::is_nothrow_move_constructible_v<Entry>);
    auto* block = static_cast<unsigned char*>(Alloc::allocate(block_bytes(new_cap), alignof(Entry)));
    Entry* new_slots = reinterpret_cast<Entry*>(block);
    std::uint8_t* new_ctrl = block + new_cap * sizeof(Entry);
    std::memset(new_ctrl, 0, new_cap);

    const std::size_t old_cap = cap_;
    std::uint8_t* old_ctrl = ctrl_;
    Entry* old_slots = slots_;
    ctrl_ = new_ctrl;
    slots_ = new_slots;
    cap_ = new_cap;
    for (std::size_t i = 0; i < old_cap; ++i) {
      if (old_ctrl[i] == 0) continue;
      const std::uint64_t hash = hasher_(old_slots[i].key);
      const std::size_t j = free_slot(hash);
      ::new (static_cast<void*>(&slots_[j])) Entry(std::move(old_slots[i]));
      old_slots[i].~Entry();
      ctrl_[j] = tag_of(hash);
    }
    if (old_slots != nullptr) Alloc::deallocate(old_slots, alignof(Entry));
  }

  static std::size_t block_bytes(std::size_t cap) noexcept { return cap * (sizeof(Entry) + 1); }

  void release() noexcept {
    const std::size_t cap = capacity();
    for (std::size_t i = 0; i < cap; ++i) {
      if (ctrl_[i] != 0) slots_[i].~Entry();
    }
    if (slots_ != nullptr) Alloc::deallocate(slots_, alignof(Entry));
    ctrl_ = nullptr;
    slots_ = nullptr;
    size_ = 0;
    cap_ = 0;
  }

  Hash hasher_;
  std::uint8_t* ctrl_ = nullptr;
  Entry* slots_ = nullptr;
  std::size_t cap_ = 0;  // 0 or a multiple of 8, at least 16
  std::size_t size_ = 0;
};

}  // namespace common
