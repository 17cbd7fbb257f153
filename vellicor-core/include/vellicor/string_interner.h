// Interned texts: each distinct text gets a small number once and keeps it
// for the interner's life. The block store interns world names (a handful
// per server) and block ids (a few hundred distinct machine kinds), so a
// stored block holds two 32-bit numbers instead of two heap strings.
//
// Never shrinks: memory is bounded by the distinct texts ever interned.
// Per text: its bytes in one heap block, a 16-byte entry in the number
// chunks (up to twice that, as they double), and 8-byte index slots at
// most half full, with replaced indexes kept (under twice the current
// one): at most 96 bytes beside the text's own block.
// Thread-safe, and look-ups of known texts take no lock: every get and put
// of the store looks its world up here, from any number of threads, and a
// shared lock would make them all write one cache line. The index is an
// open-addressing table of atomic slots that only a writer (under the
// mutex) fills; when it is half full the writer publishes a copy twice the
// size and keeps the old one until the interner ends (all of them together
// are smaller than the last). A reader that misses takes the mutex.
// text() takes no lock either: a number is only handed out after its text
// is in place.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/hashing.h"
#include "common/mutex.h"

namespace vellicor {

class StringInterner {
 public:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;
  // Longest text it holds (a text's size is kept in 32 bits). Callers refuse
  // longer texts where they come in; intern() treats one as a broken
  // invariant and ends the process.
  static constexpr std::size_t kMaxText = UINT32_MAX;

  explicit StringInterner(std::uint64_t seed = common::random_hash_seed()) noexcept;
  StringInterner(const StringInterner&) = delete;
  StringInterner& operator=(const StringInterner&) = delete;
  ~StringInterner();

  // The text's number, adding the text when it is new. `text` is at most
  // kMaxText bytes.
  std::uint32_t intern(std::string_view text);
  // The text's number, or kAbsent when it was never interned.
  std::uint32_t find(std::string_view text) const;
  // The text of a number that intern() returned; stays valid and unchanged
  // for the interner's life.
  std::string_view text(std::uint32_t number) const noexcept;

  std::uint64_t hash(std::string_view text) const noexcept {
    return common::hash_bytes(text, seed_);
  }

 private:
  struct Text {
    const char* bytes;
    std::uint32_t size;
  };
  // Slot value: 0 when empty, else the high 32 bits of the text's hash
  // and its number + 1.
  struct Index {
    std::size_t mask;  // capacity - 1, capacity a power of two
    std::atomic<std::uint64_t>* slots;
    Index* older;  // the index this one replaced, kept for late readers
  };
  static std::uint64_t slot_value(std::uint64_t hash, std::uint32_t number) noexcept {
    return (hash & 0xFFFFFFFF00000000ULL) | (std::uint64_t{number} + 1);
  }
  std::uint32_t lookup(const Index& index, std::string_view text,
                       std::uint64_t hash) const noexcept;
  static void place(Index& index, std::uint64_t hash, std::uint32_t number) noexcept;

  // Numbers live in chunks that double in size (64, 128, ...), so a chunk
  // once made never moves: chunk k holds numbers [64 (2^k - 1), 64 (2^(k+1) - 1)).
  static constexpr int kChunks = 27;  // enough for every 32-bit number
  static int chunk_of(std::uint32_t number) noexcept;
  static std::uint64_t chunk_start(int chunk) noexcept {
    return 64 * ((std::uint64_t{1} << chunk) - 1);
  }

  std::uint64_t seed_;
  // Serialises the writers, and the readers that missed. index_ and chunks_
  // are only stored to under it, but are atomics read without it.
  mutable common::Mutex mutex_;
  std::atomic<Index*> index_{nullptr};
  std::uint32_t count_ GUARDED_BY(mutex_) = 0;
  std::atomic<Text*> chunks_[kChunks] = {};
};

}  // namespace vellicor
