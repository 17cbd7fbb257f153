/*
 * Gives each distinct string a dense number and maps numbers back to text. Texts sit in chunks
 * that double in size, so entries never move, and a linear-probing index of hash tags and numbers
 * finds known strings. Lookups run without the mutex while inserts take it, and every replaced
 * index stays linked until destruction so that readers holding it stay valid.
 */
#include "vellicor/string_interner.h"

#include "common/allocation_failure.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace vellicor {
namespace {

constexpr std::size_t kFirstCapacity = 64;

}  // namespace

StringInterner::StringInterner(std::uint64_t seed) noexcept : seed_(seed) {}

StringInterner::~StringInterner() {
  for (std::uint32_t number = 0; number < count_; ++number) delete[] text(number).data();
  for (auto& chunk : chunks_) delete[] chunk.load(std::memory_order_relaxed);
  for (Index* index = index_.load(std::memory_order_relaxed); index != nullptr;) {
    Index* older = index->older;
    delete[] index->slots;
    delete index;
    index = older;
  }
}

int StringInterner::chunk_of(std::uint32_t number) noexcept {
  // Chunk k holds 64 << k numbers: 0..63 map to chunk 0, 64 maps to bit_width(128) - 7 = 1, and
  // 192 maps to bit_width(256) - 7 = 2.
  return std::bit_width(std::uint64_t{number} + 64) - 7;
}

std::string_view StringInterner::text(std::uint32_t number) const noexcept {
  const int chunk = chunk_of(number);
  const Text& t = chunks_[chunk].load(std::memory_order_acquire)[number - chunk_start(chunk)];
  return {t.bytes, t.size};
}

std::uint32_t StringInterner::lookup(const Index& index, std::string_view text,
                                     std::uint64_t hash) const noexcept {
  const std::uint64_t tag = hash & 0xFFFFFFFF00000000ULL;
  for (std::size_t i = hash & index.mask;; i = (i + 1) & index.mask) {
    const std::uint64_t value = index.slots[i].load(std::memory_order_acquire);
    // Entries are never removed and the index stays at most half full, so the probe always reaches
    // an empty slot.
    if (value == 0) return kAbsent;
    if ((value & 0xFFFFFFFF00000000ULL) != tag) continue;
    // Slots store number + 1 in the low bits, which keeps zero free to mean an empty slot.
    const auto number = static_cast<std::uint32_t>((value & 0xFFFFFFFFu) - 1);
    if (this->text(number) == text) return number;
  }
}

void StringInterner::place(Index& index, std::uint64_t hash, std::uint32_t number) noexcept {
  std::size_t i = hash & index.mask;
  while (index.slots[i].load(std::memory_order_relaxed) != 0) i = (i + 1) & index.mask;
  index.slots[i].store(slot_value(hash, number), std::memory_order_release);
}

std::uint32_t StringInterner::find(std::string_view text) const {
  const Index* index = index_.load(std::memory_order_acquire);
  if (index == nullptr) return kAbsent;
  const std::uint32_t found = lookup(*index, text, hash(text));
  if (found != kAbsent) return found;
  // A writer may have moved on to a bigger index since: ask under the mutex.
  common::MutexLock lock(mutex_);
  const Index* current = index_.load(std::memory_order_relaxed);
  return current == index ? kAbsent : lookup(*current, text, hash(text));
}

std::uint32_t StringInterner::intern(std::string_view text) {
  const std::uint64_t h = hash(text);
  if (const Index* index = index_.load(std::memory_order_acquire)) {
    if (const std::uint32_t known = lookup(*index, text, h); known != kAbsent) return known;
  }
  common::MutexLock lock(mutex_);
  Index* index = index_.load(std::memory_order_relaxed);
  if (index != nullptr) {
    if (const std::uint32_t known = lookup(*index, text, h); known != kAbsent) return known;
  }
  if (count_ == kAbsent - 1 || text.size() > kMaxText) common::allocation_failed();

  // Everything that allocates comes before anything changes.
  const std::uint32_t number = count_;
  const int chunk = chunk_of(number);
  Text* slots = chunks_[chunk].load(std::memory_order_relaxed);
  if (slots == nullptr) {
    slots = new Text[std::size_t{64} << chunk];
    chunks_[chunk].store(slots, std::memory_order_release);
  }
  auto bytes = std::make_unique<char[]>(text.size() == 0 ? 1 : text.size());
  std::memcpy(bytes.get(), text.data(), text.size());
  std::unique_ptr<Index> grown;
  const std::size_t capacity = index == nullptr ? 0 : index->mask + 1;
  // Grows when this entry would fill over half the index: for the 33rd string, 2 * 33 = 66 > 64
  // slots, so the index doubles to 128.
  if (2 * (std::size_t{count_} + 1) > capacity) {
    const std::size_t new_capacity = capacity == 0 ? kFirstCapacity : 2 * capacity;
    auto grown_slots = std::make_unique<std::atomic<std::uint64_t>[]>(new_capacity);
    // Keeps the old index linked because readers may still be probing it; the destructor frees it.
    grown = std::make_unique<Index>(Index{new_capacity - 1, grown_slots.release(), index});
  }

  // The text is stored before any slot names its number, and place stores that slot with release,
  // so a reader that finds the number also sees the text.
  slots[number - chunk_start(chunk)] =
      Text{bytes.release(), static_cast<std::uint32_t>(text.size())};
  ++count_;
  if (grown != nullptr) {
    // Filled completely before it is published, so readers never see a partial index.
    for (std::uint32_t n = 0; n < number; ++n) place(*grown, hash(this->text(n)), n);
    place(*grown, h, number);
    index_.store(grown.release(), std::memory_order_release);
  } else {
    place(*index, h, number);
  }
  return number;
}

}  // namespace vellicor
