// The hash table inside each shard of ShardedMap: open addressing with linear
// probing over one flat array of entries, plus one control byte per slot
// (0 = empty, else 0x80 | 7 bits of the hash) so that most mismatches are
// rejected without touching the entry. Removal shifts the following run back
// instead of leaving tombstones, so lookups never slow down with churn.
//
// Not thread-safe: ShardedMap guards each table with its shard's lock.
// Hashes come from the caller; the table keeps a copy of the hasher only to
// re-hash entries when it grows or shifts them back after a removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vellicor {

template <class K, class V, class Hash>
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
  std::size_t capacity() const noexcept { return ctrl_ ? mask_ + 1 : 0; }

  template <class Q>
  Entry* find(const Q& key, std::uint64_t hash) const noexcept {
    if (size_ == 0) return nullptr;
    const std::uint8_t tag = tag_of(hash);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const std::uint8_t c = ctrl_[i];
      if (c == 0) return nullptr;
      if (c == tag && slots_[i].key == key) return &slots_[i];
    }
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
    std::size_t wanted = 16;
    while (n * 8 > wanted * 7) wanted *= 2;
    if (wanted > capacity()) rehash(wanted);
  }

  // Removes the entry (which must belong to this table) and shifts the rest
  // of its probe run back into place.
  void erase(Entry* entry) noexcept {
    std::size_t hole = static_cast<std::size_t>(entry - slots_);
    slots_[hole].~Entry();
    for (std::size_t j = (hole + 1) & mask_; ctrl_[j] != 0; j = (j + 1) & mask_) {
      const std::size_t home = hasher_(slots_[j].key) & mask_;
      // Move entry j back only if its home slot is not in (hole, j].
      if (((j - home) & mask_) >= ((j - hole) & mask_)) {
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
    const std::size_t cap = capacity();  // 0 or a power of two >= 16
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

 private:
  static std::uint8_t tag_of(std::uint64_t hash) noexcept {
    // Bits 32..38: independent of the low slot bits and of the top shard bits.
    return static_cast<std::uint8_t>(0x80 | ((hash >> 32) & 0x7F));
  }

  std::size_t free_slot(std::uint64_t hash) const noexcept {
    std::size_t i = hash & mask_;
    while (ctrl_[i] != 0) i = (i + 1) & mask_;
    return i;
  }

  void grow() { rehash(capacity() == 0 ? 16 : capacity() * 2); }

  void rehash(std::size_t new_cap) {
    const std::size_t old_cap = capacity();
    std::uint8_t* old_ctrl = ctrl_;
    Entry* old_slots = slots_;
    ctrl_ = new std::uint8_t[new_cap]();
    slots_ = static_cast<Entry*>(::operator new(new_cap * sizeof(Entry), std::align_val_t{alignof(Entry)}));
    mask_ = new_cap - 1;
    for (std::size_t i = 0; i < old_cap; ++i) {
      if (old_ctrl[i] == 0) continue;
      const std::uint64_t hash = hasher_(old_slots[i].key);
      const std::size_t j = free_slot(hash);
      ::new (static_cast<void*>(&slots_[j])) Entry(std::move(old_slots[i]));
      old_slots[i].~Entry();
      ctrl_[j] = tag_of(hash);
    }
    delete[] old_ctrl;
    if (old_slots) ::operator delete(old_slots, std::align_val_t{alignof(Entry)});
  }

  void release() noexcept {
    const std::size_t cap = capacity();
    for (std::size_t i = 0; i < cap; ++i) {
      if (ctrl_[i] != 0) slots_[i].~Entry();
    }
    delete[] ctrl_;
    if (slots_) ::operator delete(slots_, std::align_val_t{alignof(Entry)});
    ctrl_ = nullptr;
    slots_ = nullptr;
    size_ = 0;
    mask_ = 0;
  }

  Hash hasher_;
  std::uint8_t* ctrl_ = nullptr;
  Entry* slots_ = nullptr;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

}  // namespace vellicor
