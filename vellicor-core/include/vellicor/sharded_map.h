// ShardedMap: the concurrent hash map of the engine.
//
// Entries are spread over a power-of-two number of shards by the top bits of
// a per-map randomly seeded hash; each shard is a FlatTable behind its own
// reader-writer lock (common::ShardLock: spins before it parks), on its own
// cache lines so that threads working on different shards don't share a
// line. The table is GUARDED_BY its shard's lock, so clang's thread-safety
// analysis checks every access to it. Shard tables spread their growth over
// later changes once they are large (FlatTable::Growth::kSpread), so that no
// single-key operation holds its shard lock for a large table's copy; the
// many shards of the default count keep them small.
//
// Lock discipline (the whole engine relies on it to be deadlock-free):
//  - a single-key operation holds exactly one shard lock, only for its
//    duration (or, for find(), for as long as the returned guard lives);
//  - iteration walks the shards in increasing order, taking the next shard's
//    lock before releasing the previous one, so it holds at most two
//    neighbouring shard locks; stopping early releases the lock it holds.
//
// Two patterns are beyond the analysis and are kept narrow: find() hands its
// read lock to the guard it returns (only ReadGuard::adopt, which takes the
// hold over, is unchecked), and walk() locks a shard chosen by its loop
// index (the one unchecked function; the visitors it calls are checked).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/flat_table.h"
#include "common/mutex.h"
#include "common/shard_lock.h"
#include "common/thread_annotations.h"
#include "common/hashing.h"

namespace vellicor {

// Hash is constructible from a 64-bit seed and callable on K (and on any
// other key type Q that lookups use, with K == Q defined).
template <class K, class V, class Hash>
class ShardedMap {
 public:
  using Table = common::FlatTable<K, V, Hash>;
  using ReadHold = common::SharedHold<common::ShardLock>;
  using WriteHold = common::ExclusiveHold<common::ShardLock>;

 private:
  struct alignas(64) Shard {
    explicit Shard(const Hash& h) : table(h, Table::Growth::kSpread) {}
    mutable common::ShardLock mutex;
    Table table GUARDED_BY(mutex);
  };

 public:
  // A value found by find(): the shard stays read-locked while the guard
  // lives. An empty guard (key absent) holds no lock.
  class ReadGuard {
   public:
    explicit operator bool() const noexcept { return value_ != nullptr; }
    const V& operator*() const noexcept { return *value_; }
    const V* operator->() const noexcept { return value_; }

   private:
    friend class ShardedMap;
    ReadGuard() = default;
    ReadGuard(common::ShardLock& lock, const V* value)
        : lock_(lock, std::adopt_lock), value_(value) {}
    // Takes over the caller's shared hold of `lock`; to the caller's
    // analysis the lock is released here (a function rather than a
    // constructor, whose attributes clang 14 does not apply). Unchecked
    // inside because the analysis cannot follow a hold into an object that
    // outlives the scope: the adopted std::shared_lock releases it exactly
    // once, when the guard (or the guard it is moved into) ends.
    static ReadGuard adopt(common::ShardLock& lock, const V* value)
        RELEASE_SHARED(lock) NO_THREAD_SAFETY_ANALYSIS {
      return ReadGuard(lock, value);
    }
    std::shared_lock<common::ShardLock> lock_;
    const V* value_ = nullptr;
  };

  explicit ShardedMap(std::size_t shard_count = common::default_shard_count(),
                      std::uint64_t seed = common::random_hash_seed())
      : hasher_(seed),
        shard_count_(std::bit_ceil(shard_count == 0 ? std::size_t{1} : shard_count)),
        shard_shift_(64 - std::countr_zero(shard_count_)),
        shards_(static_cast<Shard*>(
            ::operator new (shard_count_ * sizeof(Shard), std::align_val_t{alignof(Shard)}))) {
    for (std::size_t i = 0; i < shard_count_; ++i) ::new (&shards_[i]) Shard(hasher_);
  }
  ShardedMap(const ShardedMap&) = delete;
  ShardedMap& operator=(const ShardedMap&) = delete;
  ~ShardedMap() {
    for (std::size_t i = 0; i < shard_count_; ++i) shards_[i].~Shard();
    ::operator delete (shards_, std::align_val_t{alignof(Shard)});
  }

  std::size_t shard_count() const noexcept { return shard_count_; }

  const Hash& hasher() const noexcept { return hasher_; }

  // The shard of a key whose hash (by hasher()) is h.
  std::size_t shard_of_hash(std::uint64_t h) const noexcept { return shard_index_of(h); }

  // Returns f(table) under the shard's exclusive lock: for changes that
  // must look at and change a shard's entries in one hold. Tables built
  // with hasher() may be swapped in whole.
  template <class F>
  decltype(auto) with_shard(std::size_t shard, F&& f) {
    WriteHold lock(shards_[shard].mutex);
    return f(shards_[shard].table);
  }

  // Returns f(table, hash) under the exclusive lock of the key's shard.
  template <class Q, class F>
  decltype(auto) with_key(const Q& key, F&& f) {
    const std::uint64_t h = hasher_(key);
    Shard& shard = shard_for(h);
    WriteHold lock(shard.mutex);
    return f(shard.table, h);
  }

  // Number of entries of one shard, read under its shared lock.
  std::size_t shard_size(std::size_t shard) const {
    ReadHold lock(shards_[shard].mutex);
    return shards_[shard].table.size();
  }

  // The shard that holds the key.
  template <class Q>
  std::size_t shard_index(const Q& key) const {
    return shard_index_of(hasher_(key));
  }

  // Slots allocated by one shard's table (for memory accounting).
  std::size_t shard_capacity(std::size_t shard) const {
    ReadHold lock(shards_[shard].mutex);
    return shards_[shard].table.capacity();
  }

  // Sum of the shard sizes, one shard lock at a time: not a snapshot.
  std::uint64_t count() const {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < shard_count_; ++i) total += shard_size(i);
    return total;
  }

  // Stores the value under the key; hands back the value it replaced.
  std::optional<V> insert_or_replace(K key, V value) {
    const std::uint64_t h = hasher_(key);
    Shard& shard = shard_for(h);
    WriteHold lock(shard.mutex);
    auto [entry, inserted] = shard.table.find_or_insert(key, h, [&] {
      return typename Table::Entry{std::move(key), std::move(value)};
    });
    if (inserted) return std::nullopt;
    std::optional<V> replaced(std::move(entry->value));
    entry->value = std::move(value);
    return replaced;
  }

  // Under the key's exclusive shard lock: finds the entry, inserting
  // {make_key(), V{}} when absent, then calls update(value, inserted).
  template <class Q, class MakeKey, class Update>
  void upsert(const Q& key, MakeKey&& make_key, Update&& update) {
    const std::uint64_t h = hasher_(key);
    Shard& shard = shard_for(h);
    WriteHold lock(shard.mutex);
    auto [entry, inserted] = shard.table.find_or_insert(key, h, [&] {
      return typename Table::Entry{make_key(), V{}};
    });
    update(entry->value, inserted);
  }

  // Looks the key up; the returned guard keeps the shard read-locked.
  template <class Q>
  ReadGuard find(const Q& key) const {
    const std::uint64_t h = hasher_(key);
    const Shard& shard = shard_for(h);
    // Held by hand rather than by a scoped holder so that the hold can pass
    // to the guard; table.find is noexcept, so nothing leaves between.
    shard.mutex.lock_shared();
    if (auto* entry = shard.table.find(key, h)) return ReadGuard::adopt(shard.mutex, &entry->value);
    shard.mutex.unlock_shared();
    return ReadGuard();
  }

  // Calls f(const V&) under the shard's shared lock if the key is present.
  template <class Q, class F>
  bool read(const Q& key, F&& f) const {
    const std::uint64_t h = hasher_(key);
    const Shard& shard = shard_for(h);
    ReadHold lock(shard.mutex);
    const auto* entry = shard.table.find(key, h);
    if (entry == nullptr) return false;
    f(static_cast<const V&>(entry->value));
    return true;
  }

  // Looks up key_at(i) for every i in [0, n) and calls f(i, const V&) for
  // each key present. The keys of one shard are looked up under one hold of
  // its read lock, shard after shard in increasing order, one lock at a
  // time: the look-ups of a batch overlap in memory instead of each waiting
  // for the lock release of the one before. Keep batches small, since
  // writers to a shard wait for all of its look-ups.
  template <class KeyAt, class F>
  void read_many(std::size_t n, KeyAt&& key_at, F&& f) const {
    std::vector<std::pair<std::uint64_t, std::size_t>> order(n);  // (hash, i)
    for (std::size_t i = 0; i < n; ++i) order[i] = {hasher_(key_at(i)), i};
    std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
      return shard_index_of(a.first) < shard_index_of(b.first);
    });
    for (std::size_t begin = 0; begin < n;) {
      const std::size_t shard = shard_index_of(order[begin].first);
      std::size_t end = begin;
      while (end < n && shard_index_of(order[end].first) == shard) ++end;
      ReadHold lock(shards_[shard].mutex);
      for (std::size_t k = begin; k < end; ++k) {
        const auto [hash, i] = order[k];
        if (const auto* entry = shards_[shard].table.find(key_at(i), hash)) {
          f(i, static_cast<const V&>(entry->value));
        }
      }
      begin = end;
    }
  }

  template <class Q>
  std::optional<V> remove(const Q& key) {
    return remove_if(key, [](const V&) { return true; });
  }

  // Removes the key's entry if pred(value) holds, under the exclusive lock.
  template <class Q, class Pred>
  std::optional<V> remove_if(const Q& key, Pred&& pred) {
    const std::uint64_t h = hasher_(key);
    Shard& shard = shard_for(h);
    WriteHold lock(shard.mutex);
    auto* entry = shard.table.find(key, h);
    if (entry == nullptr || !pred(static_cast<const V&>(entry->value))) return std::nullopt;
    std::optional<V> removed(std::move(entry->value));
    shard.table.erase(entry);
    return removed;
  }

  // Visits every entry, read-only, shard after shard, each shard read-locked
  // while visited. f(const K&, const V&) may return false to stop early.
  template <class F>
  void for_each(F&& f) const {
    walk<std::shared_lock<common::ShardLock>>([&](const Table& table) {
      return table.for_each([&](const K& k, const V& v) { return call(f, k, v); });
    });
  }

  // Visits every entry with the shard locked exclusively; f(const K&, V&)
  // may change the value and may return false to stop early.
  template <class F>
  void for_each_mut(F&& f) {
    walk<std::unique_lock<common::ShardLock>>([&](Table& table) {
      return table.for_each([&](const K& k, V& v) { return call(f, k, v); });
    });
  }

 private:
  template <class F, class... Args>
  static bool call(F& f, Args&&... args) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, Args...>, bool>) {
      return f(std::forward<Args>(args)...);
    } else {
      f(std::forward<Args>(args)...);
      return true;
    }
  }

  // Hand-over-hand walk: lock shard i+1 before unlocking shard i.
  // Unchecked: the analysis names a lock by its expression, and here the
  // shard is picked by the loop index while a hold crosses iterations, which
  // it cannot follow. It is still correct: shards_[i].table is only read
  // while `held` holds shards_[i].mutex (taken before the loop, and handed
  // from `next` at the end of each step before the index moves on), and
  // every hold is a std:: RAII lock, released on every return and throw.
  template <class Lock, class VisitShard>
  void walk(VisitShard&& visit) const NO_THREAD_SAFETY_ANALYSIS {
    Lock held(shards_[0].mutex);
    for (std::size_t i = 0;; ++i) {
      if (!visit(shards_[i].table)) return;
      if (i + 1 == shard_count_) return;
      Lock next(shards_[i + 1].mutex);
      held.swap(next);
    }  // `next` (the previous shard) unlocks at the end of each step
  }

  std::size_t shard_index_of(std::uint64_t h) const noexcept {
    return shard_count_ == 1 ? 0 : (h >> shard_shift_);
  }

  Shard& shard_for(std::uint64_t h) const noexcept { return shards_[shard_index_of(h)]; }

  Hash hasher_;
  std::size_t shard_count_;
  unsigned shard_shift_;
  Shard* shards_;
};

}  // namespace vellicor
