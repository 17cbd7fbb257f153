// Block operations of the store: put, remove, look-ups, counts, and the
// change stamps that loads and saves rely on.
#include "vellicor/block_storage.h"

#include <utility>

#include "common/utf8.h"

namespace vellicor {

BlockStorageEngine::BlockStorageEngine()
    : shard_changed_(std::make_unique<std::atomic<std::uint64_t>[]>(blocks_.shard_count())) {}

BlockStorageEngine::BlockStorageEngine(std::size_t shard_count, std::uint64_t seed,
                                       BlockStoreTestOptions options)
    : options_(std::move(options)),
      texts_(seed ^ common::kHashK1),
      blocks_(shard_count, seed),
      dirty_keys_(shard_count, seed ^ common::kHashK3),
      shard_changed_(std::make_unique<std::atomic<std::uint64_t>[]>(blocks_.shard_count())) {}

std::optional<StoredKey> BlockStorageEngine::stored_key(const BlockKeyView& key) const {
  // A name too long to intern was never stored: no need to hash its bytes.
  if (key.world.size() > StringInterner::kMaxText) return std::nullopt;
  const std::uint32_t world = world_number(key.world);
  if (world == StringInterner::kAbsent) return std::nullopt;
  return StoredKey{world, key.x, key.y, key.z};
}

void BlockStorageEngine::mark_dirty_locked(const StoredKey& key, std::size_t shard) {
  const std::uint64_t stamp = change_clock_.fetch_add(1, std::memory_order_relaxed) + 1;
  shard_changed_[shard].store(stamp, std::memory_order_relaxed);
  dirty_keys_.upsert(
      key, [&] { return key; }, [stamp](std::uint64_t& value, bool) { value = stamp; });
}

bool BlockStorageEngine::changed_since_locked(const StoredKey& key, std::size_t shard,
                                              std::uint64_t since) const {
  // Every change of the shard takes its stamp under the lock the caller
  // holds, so an older shard stamp means no change of this key since `since`
  // (rule 1); the key's own stamp is still there for any load running (rule 5).
  if (shard_changed_locked(shard) <= since) return false;
  std::uint64_t stamp = 0;
  return dirty_keys_.read(key, [&](std::uint64_t value) { stamp = value; }) && stamp > since;
}

std::uint64_t BlockStorageEngine::begin_load() {
  common::MutexLock lock(loads_mutex_);
  ++loads_.begun;
  ++loads_.running;
  return change_clock_.load(std::memory_order_relaxed);
}

void BlockStorageEngine::end_load() {
  common::MutexLock lock(loads_mutex_);
  --loads_.running;
}

BlockStorageEngine::LoadCounts BlockStorageEngine::load_counts() const {
  common::MutexLock lock(loads_mutex_);
  return loads_;
}

bool BlockStorageEngine::put_block(const BlockKeyView& key, std::string_view id,
                                   std::string_view data) {
  // Sizes first: a text too long to keep is refused before any of its bytes is read.
  if (data.size() > BlockValue::kMaxData || !is_key_text(key.world) || !is_key_text(id) ||
      !common::is_valid_utf8(data)) {
    return false;
  }
  const StoredKey stored{texts_.intern(key.world), key.x, key.y, key.z};
  BlockValue value(texts_.intern(id), data);  // allocated before the lock is taken
  // The record changes and the key is marked in one hold of the shard lock
  // (rule 1): a save that copied the dirty list before the mark then either
  // wrote this record or leaves the key dirty (its stamp changed, rule 5),
  // and a load that finishes later sees the stamp beside the record (rule 4).
  blocks_.with_key(stored, [&](BlockMap::Table& table, std::uint64_t hash) {
    auto [entry, inserted] = table.find_or_insert(stored, hash, [&] {
      return BlockMap::Table::Entry{stored, std::move(value)};
    });
    if (!inserted) entry->value = std::move(value);
    mark_dirty_locked(stored, blocks_.shard_of_hash(hash));
  });
  return true;
}

bool BlockStorageEngine::remove_block(const BlockKeyView& key) {
  const auto stored = stored_key(key);
  if (!stored) return false;
  return blocks_.with_key(*stored, [&](BlockMap::Table& table, std::uint64_t hash) {
    auto* entry = table.find(*stored, hash);
    if (entry == nullptr) return false;
    table.erase(entry);
    mark_dirty_locked(*stored, blocks_.shard_of_hash(hash));
    return true;
  });
}

// The look-ups copy under the shard's read lock only what a writer may
// change (the id's number, the data); the interned texts never change, so
// their copies are made after the lock is released, keeping the hold that a
// writer of the shard may wait for as short as the look-up itself.

std::optional<VellicorBlockData> BlockStorageEngine::get_block(const BlockKeyView& key) const {
  const auto stored = stored_key(key);
  if (!stored) return std::nullopt;
  std::uint32_t id = 0;
  std::string data;
  if (!blocks_.read(*stored, [&](const BlockValue& value) {
        id = value.id();
        data.assign(value.data());
      })) {
    return std::nullopt;
  }
  return VellicorBlockData{std::string(texts_.text(stored->world)),
                           stored->x,
                           stored->y,
                           stored->z,
                           std::string(texts_.text(id)),
                           std::move(data)};
}

std::optional<std::string> BlockStorageEngine::get_block_id(const BlockKeyView& key) const {
  const auto stored = stored_key(key);
  if (!stored) return std::nullopt;
  std::uint32_t id = 0;
  if (!blocks_.read(*stored, [&](const BlockValue& value) { id = value.id(); })) {
    return std::nullopt;
  }
  return std::string(texts_.text(id));
}

std::optional<std::string> BlockStorageEngine::get_block_data(const BlockKeyView& key) const {
  std::optional<std::string> copy;
  if (const auto stored = stored_key(key)) {
    blocks_.read(*stored, [&](const BlockValue& value) { copy.emplace(value.data()); });
  }
  return copy;
}

}  // namespace vellicor
