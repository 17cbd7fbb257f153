#include "vellicor/string_interner.h"

#include "common/allocation_failure.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <new>

namespace vellicor {

StringInterner::StringInterner(std::uint64_t seed) noexcept : seed_(seed), index_(TextHash{seed}) {}

StringInterner::~StringInterner() {
  for (std::uint32_t number = 0; number < count_; ++number) delete[] text(number).data();
  for (auto& chunk : chunks_) delete[] chunk.load(std::memory_order_relaxed);
}

int StringInterner::chunk_of(std::uint32_t number) noexcept {
  return std::bit_width(std::uint64_t{number} + 64) - 7;
}

std::string_view StringInterner::text(std::uint32_t number) const noexcept {
  const int chunk = chunk_of(number);
  const Text& t = chunks_[chunk].load(std::memory_order_acquire)[number - chunk_start(chunk)];
  return {t.bytes, t.size};
}

std::uint32_t StringInterner::find(std::string_view text) const {
  const std::uint64_t h = hash(text);
  std::shared_lock lock(mutex_);
  const auto* entry = index_.find(text, h);
  return entry != nullptr ? entry->value : kAbsent;
}

std::uint32_t StringInterner::intern(std::string_view text) {
  if (const std::uint32_t known = find(text); known != kAbsent) return known;
  const std::uint64_t h = hash(text);
  std::unique_lock lock(mutex_);
  if (const auto* entry = index_.find(text, h)) return entry->value;
  if (count_ == kAbsent || text.size() > UINT32_MAX) common::allocation_failed();

  const std::uint32_t number = count_;
  const int chunk = chunk_of(number);
  Text* slots = chunks_[chunk].load(std::memory_order_relaxed);
  if (slots == nullptr) {
    slots = new Text[std::size_t{64} << chunk];
    chunks_[chunk].store(slots, std::memory_order_release);
  }
  char* bytes = new char[text.size() == 0 ? 1 : text.size()];
  std::memcpy(bytes, text.data(), text.size());
  const std::string_view stored(bytes, text.size());
  try {
    index_.find_or_insert(stored, h, [&] { return decltype(index_)::Entry{stored, number}; });
  } catch (...) {
    delete[] bytes;
    throw;
  }
  slots[number - chunk_start(chunk)] = Text{bytes, static_cast<std::uint32_t>(text.size())};
  ++count_;
  return number;
}

}  // namespace vellicor
