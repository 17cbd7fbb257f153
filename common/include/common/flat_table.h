// A flat hash table (the one inside each shard of a sharded map): open addressing with linear
// probing over one flat array of entries, plus one control byte per slot
// (0 = empty, else 0x80 | 7 bits of the hash) so that most mismatches are
// rejected without touching the entry. Removal shifts the following run back
// instead of leaving tombstones, so lookups never slow down with churn.
//
// Slots and control bytes live in one allocation from `Alloc` (see
// HeapAllocator for what an Alloc provides). A table that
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
//
// Growth::kSpread (for tables behind a lock that other threads wait on): a
// large table that fills up does not move all its entries in one insert,
// which would hold its lock for milliseconds. It allocates the larger
// arrays, keeps the full ones as "old" arrays, and every later insert or
// removal moves kSpreadStep entries of the old arrays over until they are
// empty and freed. While it moves, look-ups search the new arrays and then
// the old (unless the key's home there was passed already). The old arrays
// stay a valid table throughout: nothing is
// inserted into them, a removal there shifts back within its run as usual,
// and the moves walk the slots downwards from an empty one, so the slot
// moved out is always the last of its run (the slot after it is empty), and
// emptying the last slot of a run cuts no other entry off from its home.
// The moves finish long before the new arrays fill: at kSpreadStep per
// insert they take 1/kSpreadStep as many inserts as the old arrays held
// entries, while the new arrays (half as large again) fill only after half
// as many. Should they fill first anyway, the next growth moves everything
// at once.
#pragma once

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace common {

// Where a table gets its memory. Blocks below kMapFrom bytes come from
// operator new, where freed arrays are reused without being cleared (the
// table clears only its control bytes). Larger blocks, which the C
// library's allocator would map and unmap anyway, are mapped here: their
// pages arrive zero-filled when first touched (so the table clears nothing
// while its shard's lock is held), and a spread growth hands back the pages
// of old arrays as it empties them (discard), so that unmapping them at the
// end costs little instead of milliseconds. A failed mapping is a failed
// allocation: the new-handler runs, or std::bad_alloc. On Windows every
// block comes from operator new: the mapping is there for speed alone.
struct HeapAllocator {
  static constexpr std::size_t kMapFrom = std::size_t{32} << 20;

  // Whether a block of this size comes zero-filled.
  static bool zero_filled(std::size_t bytes, std::size_t align) noexcept {
    return mapped(bytes, align);
  }

  static void* allocate(std::size_t bytes, std::size_t align) {
    if (!mapped(bytes, align)) return ::operator new (bytes, std::align_val_t{align});
    for (;;) {
      void* p = map_pages(bytes);
      if (p != nullptr) return p;
      const std::new_handler handler = std::get_new_handler();
      if (handler == nullptr) throw std::bad_alloc();
      handler();
    }
  }
  static void deallocate(void* p, std::size_t bytes, std::size_t align) noexcept {
    if (mapped(bytes, align)) {
      unmap_pages(p, bytes);
    } else {
      ::operator delete (p, std::align_val_t{align});
    }
  }
  // Hands back the whole pages within bytes [from, to) of a block that will
  // not read them again before it is freed (they would read as zeros).
  static void discard(void* p, std::size_t bytes, std::size_t align, std::size_t from,
                      std::size_t to) noexcept {
    if (mapped(bytes, align)) discard_pages(p, from, to);
  }

 private:
#if defined(_WIN32)
  static bool mapped(std::size_t, std::size_t) noexcept { return false; }
  static void* map_pages(std::size_t) noexcept { return nullptr; }
  static void unmap_pages(void*, std::size_t) noexcept {}
  static void discard_pages(void*, std::size_t, std::size_t) noexcept {}
#else
  static bool mapped(std::size_t bytes, std::size_t align) noexcept {
    return bytes >= kMapFrom && align <= 4096;
  }

  static void* map_pages(std::size_t bytes) noexcept {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // No transparent huge pages asked for: where the kernel compacts memory
    // to supply one (its "madvise" default), the fault that takes it can stall
    // for milliseconds, and a fault that clears 2 MiB at once takes hundreds
    // of microseconds even when a page is at hand. With small pages each
    // fault clears 4 KiB, a fraction of a microsecond per call.
    return p == MAP_FAILED ? nullptr : p;
  }
  static void unmap_pages(void* p, std::size_t bytes) noexcept { munmap(p, bytes); }
  static void discard_pages(void* p, std::size_t from, std::size_t to) noexcept {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    from = (from + page - 1) / page * page;
    to = to / page * page;
    if (to > from) madvise(static_cast<char*>(p) + from, to - from, MADV_DONTNEED);
  }
#endif
};

template <class K, class V, class Hash, class Alloc = HeapAllocator>
class FlatTable {
 public:
  struct Entry {
    K key;
    V value;
  };

  // How a full table grows (see the top of this file).
  enum class Growth {
    kWhole,   // every entry moves in the insert that finds the table full
    kSpread,  // large tables: the moves are spread over the later changes
  };
  // Tables below this many slots (about 1 MiB) grow whole even under
  // kSpread: their move takes a tenth of a millisecond or two, and whole
  // growth costs less in all. A spread growth makes every insert look in two
  // sets of arrays while it runs and moves the entries in small batches,
  // which measured a fifth more CPU time per insert than moving them at once.
  static constexpr std::size_t kSpreadFrom = 32768;
  // Old-array entries moved per insert or removal while a kSpread table
  // grows.
  static constexpr std::size_t kSpreadStep = 8;

  explicit FlatTable(Hash hasher, Growth growth = Growth::kWhole) noexcept
      : hasher_(std::move(hasher)), growth_(growth) {}
  FlatTable(const FlatTable&) = delete;
  FlatTable& operator=(const FlatTable&) = delete;
  ~FlatTable() {
    release(cur_);
    release(old_);
  }

  std::size_t size() const noexcept { return cur_.size + old_.size; }
  // Slots allocated, in the old arrays too while a spread growth runs.
  std::size_t capacity() const noexcept { return cur_.cap + old_.cap; }
  // True while a spread growth still has entries to move.
  bool growing() const noexcept { return old_.cap != 0; }

  template <class Q>
  Entry* find(const Q& key, std::uint64_t hash) const noexcept {
    if (Entry* found = cur_.find(key, hash)) return found;
    if (old_.cap == 0 || moved_out(old_.home_of(hash))) return nullptr;
    return old_.find(key, hash);
  }

  // Asks the CPU to fetch the control byte and slot where a key of this
  // hash starts probing: bulk inserts issue it some keys ahead, so that the
  // cache misses of a large table overlap instead of following each other.
  void prefetch(std::uint64_t hash) const noexcept {
    if (cur_.cap == 0) return;
    const std::size_t i = cur_.home_of(hash);
    __builtin_prefetch(cur_.ctrl + i);
    __builtin_prefetch(cur_.slots + i, 1);
  }

  // Finds the key's entry or inserts one built from make_entry(); returns the
  // entry and whether it was inserted.
  template <class Q, class MakeEntry>
  std::pair<Entry*, bool> find_or_insert(const Q& key, std::uint64_t hash, MakeEntry&& make_entry) {
    if (Entry* found = find(key, hash)) return {found, false};
    if ((cur_.size + 1) * 8 > cur_.cap * 7) {
      grow();
    } else if (old_.cap != 0) {
      move_some();
    }
    const std::size_t i = cur_.free_slot(hash);
    ::new (static_cast<void*>(&cur_.slots[i])) Entry(make_entry());
    cur_.ctrl[i] = tag_of(hash);
    ++cur_.size;
    return {&cur_.slots[i], true};
  }

  // Makes room for n entries in all, so that inserting up to that many
  // allocates nothing more (and moves nothing: a spread growth that still
  // runs is finished here). Never shrinks.
  void reserve(std::size_t n) {
    const std::size_t wanted = round_up8((n * 8 + 6) / 7);
    if (wanted > cur_.cap) {
      rehash(wanted < 16 ? 16 : wanted);
    } else if (old_.cap != 0) {
      finish_moves();
    }
  }

  // Removes the entry (which must belong to this table) and shifts the rest
  // of its probe run back into place.
  void erase(Entry* entry) noexcept {
    if (entry >= cur_.slots && entry < cur_.slots + cur_.cap) {
      cur_.erase_at(static_cast<std::size_t>(entry - cur_.slots), hasher_);
    } else {
      old_.erase_at(static_cast<std::size_t>(entry - old_.slots), hasher_);
    }
    if (old_.cap != 0) move_some();
  }

  // Calls f(key, value) for each entry; stops early when f returns false (f
  // may also return void). Control bytes are read eight at a time and
  // occupied slots picked out by their high bit, so a sparse table costs one
  // well-predicted branch per eight slots, not one per slot.
  template <class F>
  bool for_each(F&& f) const {
    return visit<const V>(cur_, f) && visit<const V>(old_, f);
  }
  // The same with the values open to change (keys never are).
  template <class F>
  bool for_each(F&& f) {
    return visit<V>(cur_, f) && visit<V>(old_, f);
  }

  const Hash& hasher() const noexcept { return hasher_; }

  // Exchanges the contents (and hashers) of two tables; each keeps its
  // growth rule. A spread growth in progress goes with the contents.
  void swap(FlatTable& other) noexcept {
    std::swap(hasher_, other.hasher_);
    std::swap(cur_, other.cur_);
    std::swap(old_, other.old_);
    std::swap(start_, other.start_);
    std::swap(cursor_, other.cursor_);
    std::swap(discarded_, other.discarded_);
  }

 private:
  // One set of arrays: control bytes and slots in one allocation.
  struct Arrays {
    std::uint8_t* ctrl = nullptr;
    Entry* slots = nullptr;
    std::size_t cap = 0;  // 0 or a multiple of 8, at least 16
    std::size_t size = 0;

    std::size_t home_of(std::uint64_t hash) const noexcept {
      return static_cast<std::size_t>(((hash & 0xFFFFFFFFu) * cap) >> 32);
    }
    std::size_t next(std::size_t i) const noexcept { return i + 1 == cap ? 0 : i + 1; }
    // Probe steps from slot `from` forward to slot `to`, wrapping around.
    std::size_t distance(std::size_t from, std::size_t to) const noexcept {
      return to >= from ? to - from : to + cap - from;
    }
    std::size_t free_slot(std::uint64_t hash) const noexcept {
      std::size_t i = home_of(hash);
      while (ctrl[i] != 0) i = next(i);
      return i;
    }

    template <class Q>
    Entry* find(const Q& key, std::uint64_t hash) const noexcept {
      if (size == 0) return nullptr;
      const std::uint8_t tag = tag_of(hash);
      for (std::size_t i = home_of(hash);; i = next(i)) {
        const std::uint8_t c = ctrl[i];
        if (c == 0) return nullptr;
        if (c == tag && slots[i].key == key) return &slots[i];
      }
    }

    void erase_at(std::size_t hole, const Hash& hasher) noexcept {
      slots[hole].~Entry();
      for (std::size_t j = next(hole); ctrl[j] != 0; j = next(j)) {
        const std::size_t home = home_of(hasher(slots[j].key));
        // Move entry j back only if its home slot is not in (hole, j].
        if (distance(home, j) >= distance(hole, j)) {
          ::new (static_cast<void*>(&slots[hole])) Entry(std::move(slots[j]));
          slots[j].~Entry();
          ctrl[hole] = ctrl[j];
          hole = j;
        }
      }
      ctrl[hole] = 0;
      --size;
    }
  };

  static std::uint8_t tag_of(std::uint64_t hash) noexcept {
    // Bits 32..38: independent of the low slot bits and of the top shard bits.
    return static_cast<std::uint8_t>(0x80 | ((hash >> 32) & 0x7F));
  }

  static std::size_t round_up8(std::size_t n) noexcept { return (n + 7) & ~std::size_t{7}; }

  template <class Value, class F>
  static bool visit(const Arrays& arrays, F& f) {
    const std::size_t cap = arrays.cap;  // 0 or a multiple of 8
    for (std::size_t base = 0; base < cap; base += 8) {
      std::uint64_t word;
      std::memcpy(&word, arrays.ctrl + base, 8);
      std::uint64_t occupied = word & 0x8080808080808080ULL;
      while (occupied != 0) {
        const std::size_t i = base + (static_cast<std::size_t>(__builtin_ctzll(occupied)) >> 3);
        occupied &= occupied - 1;
        const K& key = arrays.slots[i].key;
        Value& value = arrays.slots[i].value;
        if constexpr (std::is_same_v<decltype(f(key, value)), bool>) {
          if (!f(key, value)) return false;
        } else {
          f(key, value);
        }
      }
    }
    return true;
  }

  static std::size_t block_bytes(std::size_t cap) noexcept { return cap * (sizeof(Entry) + 1); }

  static Arrays allocate(std::size_t cap) {
    auto* block = static_cast<unsigned char*>(Alloc::allocate(block_bytes(cap), alignof(Entry)));
    Arrays arrays;
    arrays.slots = reinterpret_cast<Entry*>(block);
    arrays.ctrl = block + cap * sizeof(Entry);
    arrays.cap = cap;
    bool zeroed = false;
    if constexpr (requires { Alloc::zero_filled(std::size_t{0}, std::size_t{0}); }) {
      zeroed = Alloc::zero_filled(block_bytes(cap), alignof(Entry));
    }
    if (!zeroed) std::memset(arrays.ctrl, 0, cap);
    return arrays;
  }

  // Hands the pages of old slots [cursor_ + 1, start_) back early (when the
  // allocator can), a piece of kDiscardBytes or more at a time: they have
  // all moved, and nothing reads an empty slot's entry. The few slots
  // above start_, moved last, are left to the free.
  void discard_moved() noexcept {
    if constexpr (requires { Alloc::discard(nullptr, 0, 0, 0, 0); }) {
      const std::size_t from = (cursor_ + 1) * sizeof(Entry);
      if (cursor_ >= start_ || discarded_ - from < kDiscardBytes) return;
      Alloc::discard(old_.slots, block_bytes(old_.cap), alignof(Entry), from, discarded_);
      discarded_ = from;
    }
  }

  // Moves the entry in old slot i to the current arrays (which have room).
  void move_one(std::size_t i) noexcept {
    Entry& entry = old_.slots[i];
    const std::uint64_t hash = hasher_(entry.key);
    const std::size_t j = cur_.free_slot(hash);
    ::new (static_cast<void*>(&cur_.slots[j])) Entry(std::move(entry));
    entry.~Entry();
    cur_.ctrl[j] = tag_of(hash);
    ++cur_.size;
    old_.ctrl[i] = 0;
    --old_.size;
  }

  // Whether old slot `home` lies where the moves have passed: (cursor_,
  // start_], walking down and wrapping. No key whose home is there is still
  // in the old arrays: its run lay between its home and start_ (an empty
  // slot), all of it passed.
  bool moved_out(std::size_t home) const noexcept {
    return cursor_ < start_ ? (home > cursor_ && home <= start_)
                            : (home <= start_ || home > cursor_);
  }

  // One step of a spread growth: moves kSpreadStep entries, walking down
  // from the cursor; frees the old arrays once empty.
  void move_some() noexcept {
    std::size_t moved = 0;
    while (old_.size != 0) {
      if (old_.ctrl[cursor_] != 0) {
        if (moved == kSpreadStep) {
          discard_moved();
          return;
        }
        move_one(cursor_);
        ++moved;
      }
      cursor_ = cursor_ == 0 ? old_.cap - 1 : cursor_ - 1;
    }
    release(old_);
  }

  void finish_moves() noexcept {
    while (old_.size != 0) {
      if (old_.ctrl[cursor_] != 0) move_one(cursor_);
      cursor_ = cursor_ == 0 ? old_.cap - 1 : cursor_ - 1;
    }
    release(old_);
  }

  void grow() {
    const std::size_t new_cap = cur_.cap == 0 ? 16 : round_up8(cur_.cap + cur_.cap / 2);
    if (growth_ == Growth::kWhole || cur_.cap < kSpreadFrom || old_.cap != 0) {
      rehash(std::max(new_cap, round_up8((size() + 1) * 8 / 7 + 1)));
      return;
    }
    Arrays fresh = allocate(new_cap);  // the one step that can fail
    old_ = cur_;
    cur_ = fresh;
    // Start below the last empty slot (one exists below 7/8 full), so that
    // the first slot moved is the last of its run.
    start_ = old_.cap - 1;
    while (old_.ctrl[start_] != 0) --start_;
    cursor_ = start_ == 0 ? old_.cap - 1 : start_ - 1;
    discarded_ = start_ * sizeof(Entry);
    move_some();
  }

  // Moves every entry (of both sets of arrays) into new arrays of new_cap
  // slots. Everything that can fail (the allocation) happens before the
  // table changes; moving the entries over cannot fail.
  void rehash(std::size_t new_cap) {
    static_assert(std::is_nothrow_move_constructible_v<Entry>);
    Arrays fresh = allocate(new_cap);
    Arrays previous = cur_;
    cur_ = fresh;
    for (Arrays* from : {&previous, &old_}) {
      for (std::size_t i = 0; i < from->cap; ++i) {
        if (from->ctrl[i] == 0) continue;
        const std::uint64_t hash = hasher_(from->slots[i].key);
        const std::size_t j = cur_.free_slot(hash);
        ::new (static_cast<void*>(&cur_.slots[j])) Entry(std::move(from->slots[i]));
        from->slots[i].~Entry();
        from->ctrl[i] = 0;
        cur_.ctrl[j] = tag_of(hash);
        ++cur_.size;
      }
      from->size = 0;
      release(*from);
    }
  }

  // Destroys what the arrays hold and frees them.
  static void release(Arrays& arrays) noexcept {
    for (std::size_t i = 0; arrays.size != 0 && i < arrays.cap; ++i) {
      if (arrays.ctrl[i] != 0) arrays.slots[i].~Entry();
    }
    if (arrays.slots != nullptr)
      Alloc::deallocate(arrays.slots, block_bytes(arrays.cap), alignof(Entry));
    arrays = Arrays{};
  }

  Hash hasher_;
  Growth growth_;
  Arrays cur_;                 // where inserts go
  Arrays old_;                 // while a spread growth runs: the entries still to move
  std::size_t start_ = 0;      // the empty old slot the moves began below
  std::size_t cursor_ = 0;     // next old slot to look at, walking down
  std::size_t discarded_ = 0;  // old slot bytes from here to start_ were handed back
  static constexpr std::size_t kDiscardBytes = std::size_t{128} << 10;
};

}  // namespace common
