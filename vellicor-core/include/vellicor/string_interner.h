// Interned texts: each distinct text gets a small number once and keeps it
// for the interner's life. The block store interns world names (a handful
// per server) and block ids (a few hundred distinct machine kinds), so a
// stored block holds two 32-bit numbers instead of two heap strings.
//
// Never shrinks: memory is bounded by the distinct texts ever interned.
// Thread-safe. text() takes no lock: a number is only ever handed out after
// its text is in place, and whoever holds the number got it through a lock
// (the interner's, or a map shard's) that orders it after that.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string_view>

#include "common/flat_table.h"
#include "common/hashing.h"

namespace vellicor {

class StringInterner {
 public:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  explicit StringInterner(std::uint64_t seed = common::random_hash_seed()) noexcept;
  StringInterner(const StringInterner&) = delete;
  StringInterner& operator=(const StringInterner&) = delete;
  ~StringInterner();

  // The text's number, adding the text when it is new.
  std::uint32_t intern(std::string_view text);
  // The text's number, or kAbsent when it was never interned.
  std::uint32_t find(std::string_view text) const;
  // The text of a number that intern() returned; stays valid and unchanged
  // for the interner's life.
  std::string_view text(std::uint32_t number) const noexcept;

  std::uint64_t hash(std::string_view text) const noexcept { return common::hash_bytes(text, seed_); }

 private:
  struct Text {
    const char* bytes;
    std::uint32_t size;
  };
  struct TextHash {
    std::uint64_t seed;
    std::uint64_t operator()(std::string_view text) const noexcept { return common::hash_bytes(text, seed); }
  };

  // Numbers live in chunks that double in size (64, 128, ...), so a chunk
  // once made never moves: chunk k holds numbers [64 (2^k - 1), 64 (2^(k+1) - 1)).
  static constexpr int kChunks = 27;  // enough for every 32-bit number
  static int chunk_of(std::uint32_t number) noexcept;
  static std::uint64_t chunk_start(int chunk) noexcept { return 64 * ((std::uint64_t{1} << chunk) - 1); }

  std::uint64_t seed_;
  mutable std::shared_mutex mutex_;
  common::FlatTable<std::string_view, std::uint32_t, TextHash> index_;  // keys point into the texts
  std::uint32_t count_ = 0;                                             // under mutex_
  std::atomic<Text*> chunks_[kChunks] = {};
};

}  // namespace vellicor
