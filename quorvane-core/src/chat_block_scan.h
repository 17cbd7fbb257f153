// The block scan, written once over a byte-vector type V (ByteVector16, or
// the AVX2 types of chat_scan_avx2.cpp): V::kLanes starting positions of the
// message at a time.
//
// For a message without U+212A or U+0130, the lower-cased copy reads, to an
// ASCII word, exactly like the message with ASCII capitals made small: every
// other code point lower-cases to non-ASCII bytes only, which no ASCII word
// holds and which keep ASCII text apart just as the message's own non-ASCII
// bytes do. So for each block of starting positions every word compares two
// of its bytes, the first and its rarest (each with bit 0x20 set, which folds
// capitals), against the message at once; only where both agree, which is
// rare, is the whole word checked against the message. The scan also notes whether the message
// holds 0xE2 or 0xC4, the lead bytes of the two exceptions, so that the caller can hand such
// messages to the byte scan.
//
// Included only by the files that instantiate it, each for its own V (the
// AVX2 one under that target): every function here is a template on V.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chat_compiled_rule.h"

namespace quorvane::chat {

template <class V>
class BlockScan {
 public:
  static constexpr std::size_t kLanes = V::kLanes;

  // `best` is the list position of the best word found so far (plan.count
  // for none): only words before it are looked for.
  BlockScan(const VectorPlan& plan, const unsigned char* text, std::size_t n,
            std::size_t best) noexcept
      : plan_(plan),
        text_(text),
        n_(n),
        best_(best),
        case_bit_(V::splat(0x20)),
        lead_kelvin_(V::splat(0xE2)),
        lead_dotted_i_(V::splat(0xC4)),
        leads_(V::zero()) {}

  std::size_t best() const noexcept { return best_; }
  // Whether the blocks read so far hold 0xE2 or 0xC4.
  bool lead_seen() const noexcept { return V::lane_bits(leads_) != 0; }
  // Bytes one block reads, from its first starting position on.
  std::size_t reach() const noexcept { return kLanes + plan_.max_length - 1; }

  // Tests the starting positions origin .. origin + kLanes - 1. load(o)
  // returns the kLanes bytes of the message from position o, with zeros (or
  // any non-ASCII bytes) past its end. True once nothing better can turn up.
  template <class Load>
  bool block(std::size_t origin, const Load& load) noexcept {
    const V raw = load(origin);
    leads_ = leads_ | V::equal(raw, lead_kelvin_) | V::equal(raw, lead_dotted_i_);
    const V first = raw | case_bit_;
    V any = V::zero();
    for (std::size_t w = 0; w < best_; ++w)
      any = any | candidates(first, origin, plan_.words[w], load);
    if (V::lane_bits(any) == 0) [[likely]]
      return false;
    const std::size_t limit = best_;
    for (std::size_t w = 0; w < limit; ++w) {
      const VectorWord& word = plan_.words[w];
      for (std::uint32_t c = V::lane_bits(candidates(first, origin, word, load)); c != 0;
           c &= c - 1) {
        const std::size_t at = origin + static_cast<std::size_t>(__builtin_ctz(c));
        if (at + word.length <= n_ && word_at(text_ + at, n_ - at, word)) {
          best_ = w;
          return best_ == 0;
        }
      }
    }
    return false;
  }

  // The whole message: blocks in place while their reads stay inside it,
  // then the rest copied once into a zero-padded buffer.
  std::size_t run() noexcept {
    std::size_t at = 0;
    const auto in_place = [this](std::size_t o) noexcept { return V::load(text_ + o); };
    for (; at + reach() <= n_; at += kLanes) {
      if (block(at, in_place)) return best_;
    }
    if (at < n_) {
      // Fewer than reach() bytes are left, so the blocks over them start
      // below reach() - 1 and read less than reach() bytes each.
      alignas(64) unsigned char tail[2 * (kLanes + kVectorWordMax)] = {};
      std::memcpy(tail, text_ + at, n_ - at);
      const auto from_tail = [&tail, at](std::size_t o) noexcept {
        return V::load(tail + (o - at));
      };
      for (std::size_t origin = at; origin < n_; origin += kLanes) {
        if (block(origin, from_tail)) return best_;
      }
    }
    return best_;
  }

 private:
  // Does the word stand at text[0..length), reading ASCII capitals as small?
  // `room` bytes of the message start at text (at least the word's length).
  // Eight bytes at once where the message has them: capitals are found by
  // adding to each byte so that 'A'..'Z' and only they reach 0x80 without
  // passing 0xFF; their 0x20 bit is then set.
  static bool word_at(const unsigned char* text, std::size_t room,
                      const VectorWord& word) noexcept {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "head holds the word's first byte lowest");
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::size_t k = 0;
    if (room >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, text, 8);
      const std::uint64_t ascii = ~bytes & (0x80 * kOnes);
      const std::uint64_t from_a =
          (bytes & (0x7F * kOnes)) + (0x80 - 'A') * kOnes;  // high bit: >= 'A'
      const std::uint64_t past_z =
          (bytes & (0x7F * kOnes)) + (0x80 - 'Z' - 1) * kOnes;  // high bit: > 'Z'
      const std::uint64_t upper = from_a & ~past_z & ascii;
      if (((bytes | upper >> 2) ^ word.head) & word.head_mask) return false;
      k = 8;
    }
    for (; k < word.length; ++k) {
      unsigned char b = text[k];
      if (static_cast<unsigned char>(b - 'A') < 26) b |= 0x20;
      if (b != word.bytes[k]) return false;
    }
    return true;
  }

  // The candidates of one word among the block's starting positions.
  template <class Load>
  V candidates(const V& first, std::size_t origin, const VectorWord& word,
               const Load& load) const noexcept {
    const V pair = load(origin + word.pair_offset) | case_bit_;
    return V::equal(first, V::load(word.first_lanes.data())) &
           V::equal(pair, V::load(word.pair_lanes.data()));
  }

  const VectorPlan& plan_;
  const unsigned char* text_;
  std::size_t n_;
  std::size_t best_;
  V case_bit_;
  V lead_kelvin_;
  V lead_dotted_i_;
  V leads_;
};

}  // namespace quorvane::chat
