// How the block store holds a block in memory: a 16-byte key with the world
// as an interned number, and a 16-byte value with the block id as an
// interned number and the data inline (up to 8 bytes) or in one heap block
// of exactly its size. Together one 32-byte table entry; the texts of world
// and id live once in the store's interner. The inline/heap split is there
// for memory and speed alone (short data needs no heap block); no caller
// sees which form a value has.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "common/hashing.h"
#include "common/utf8.h"

namespace vellicor {

// What a world name or block id must be to be stored: valid UTF-8 of at
// most 4 GiB - 1 bytes holding no NUL byte, so that a C string can name it
// and a 32-bit size hold it. The size is checked first: a text too long is
// refused before any of its bytes is read.
inline bool is_key_text(std::string_view text) noexcept {
  return text.size() <= UINT32_MAX && text.find('\0') == std::string_view::npos &&
         common::is_valid_utf8(text);
}

struct StoredKey {
  std::uint32_t world = 0;  // interned world name
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  friend bool operator==(const StoredKey&, const StoredKey&) = default;
};

struct StoredKeyHash {
  std::uint64_t seed;
  explicit StoredKeyHash(std::uint64_t s) noexcept : seed(s) {}
  std::uint64_t operator()(const StoredKey& key) const noexcept {
    return common::hash_coords(common::hash_mix(key.world ^ seed, common::kHashK0), key.x, key.y,
                               key.z);
  }
};

class BlockValue {
 public:
  static constexpr std::size_t kInline = 8;
  // Longest data a value holds; longer data is refused where it comes in.
  static constexpr std::size_t kMaxData = UINT32_MAX;

  BlockValue() noexcept { heap_ = nullptr; }
  // `data` must be at most kMaxData bytes.
  BlockValue(std::uint32_t id, std::string_view data)
      : id_(id), size_(static_cast<std::uint32_t>(data.size())) {
    if (size_ <= kInline) {
      heap_ = nullptr;
      if (size_ != 0) std::memcpy(inline_, data.data(), size_);
    } else {
      // operator new, not malloc: an allocation failure takes the process's
      // (or the library's) out-of-memory path like every other allocation.
      heap_ = static_cast<char*>(::operator new(size_));
      std::memcpy(heap_, data.data(), size_);
    }
  }
  BlockValue(BlockValue&& other) noexcept : id_(other.id_), size_(other.size_) {
    std::memcpy(inline_, other.inline_, kInline);  // the pointer or the bytes
    other.size_ = 0;
  }
  BlockValue& operator=(BlockValue&& other) noexcept {
    if (this != &other) {
      release();
      id_ = other.id_;
      size_ = other.size_;
      std::memcpy(inline_, other.inline_, kInline);
      other.size_ = 0;
    }
    return *this;
  }
  BlockValue(const BlockValue&) = delete;
  BlockValue& operator=(const BlockValue&) = delete;
  ~BlockValue() { release(); }

  std::uint32_t id() const noexcept { return id_; }
  std::string_view data() const noexcept { return {size_ <= kInline ? inline_ : heap_, size_}; }

 private:
  void release() noexcept {
    if (size_ > kInline) ::operator delete(heap_);
    size_ = 0;
  }

  std::uint32_t id_ = 0;    // interned block id
  std::uint32_t size_ = 0;  // bytes of data
  union {
    char* heap_;
    char inline_[kInline];
  };
};

static_assert(sizeof(StoredKey) == 16 && sizeof(BlockValue) == 16);

}  // namespace vellicor
