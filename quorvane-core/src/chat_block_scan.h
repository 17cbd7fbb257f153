// The block scan, written once over a byte-vector type V (ByteVector16, or
// the AVX2 type of chat_scan_avx2.cpp): V::kLanes starting positions of the
// message at a time.
//
// For a message without U+212A or U+0130, the lower-cased copy reads, to an
// ASCII word, exactly like the message with ASCII capitals made small: every
// other code point lower-cases to non-ASCII bytes only, which no ASCII word
// holds and which keep ASCII text apart just as the message's own non-ASCII
// bytes do. So for each block of starting positions every word compares its
// first and last bytes (each with bit 0x20 set, which folds capitals) against
// the message at once; only where both agree, which is rare, is the whole word
// checked against the message. The scan also notes whether the message holds
// 0xE2 or 0xC4, the lead bytes of the two exceptions, so that the caller can
// hand such messages to the byte scan.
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
struct BlockScan {
  static constexpr std::size_t kLanes = V::kLanes;
  // Enough for the message's last bytes (fewer than kLanes + kVectorWordMax)
  // and the bytes the blocks over them read beyond: they see zeros there.
  static constexpr std::size_t kTail = 2 * kLanes + kVectorWordMax;

  // Does the word stand at text[0..length), reading ASCII capitals as small?
  static bool word_at(const unsigned char* text, const VectorWord& word) noexcept {
    for (std::size_t k = 0; k < word.length; ++k) {
      unsigned char b = text[k];
      if (static_cast<unsigned char>(b - 'A') < 26) b |= 0x20;
      if (b != word.bytes[k]) return false;
    }
    return true;
  }

  // The candidates of one word among the block's starting positions.
  static V candidates(const V& first, const unsigned char* block, const VectorWord& word, const V& case_bit) noexcept {
    const V last = V::load(block + word.length - 1) | case_bit;
    return V::equal(first, V::splat(word.first)) & V::equal(last, V::splat(word.last));
  }

  // Returns the list position of the first word found (plan.count for none)
  // and sets *lead_seen when the bytes read hold 0xE2 or 0xC4. Stops early
  // once the first word of the list is found; *lead_seen is then incomplete.
  static std::size_t run(const VectorPlan& plan, const unsigned char* text, std::size_t n,
                         bool* lead_seen) noexcept {
    const std::size_t count = plan.count;
    std::size_t best = count;
    const V case_bit = V::splat(0x20);
    const V lead_kelvin = V::splat(0xE2);
    const V lead_dotted_i = V::splat(0xC4);
    V leads = V::zero();

    // The block's first starting position is message position `origin`;
    // `block` points at its bytes, in the message or in the tail copy.
    // Candidates are checked against the message itself, where the word must
    // fit. True once nothing better can turn up.
    auto scan_block = [&](const unsigned char* block, std::size_t origin) noexcept {
      const V raw = V::load(block);
      leads = leads | V::equal(raw, lead_kelvin) | V::equal(raw, lead_dotted_i);
      const V first = raw | case_bit;
      V any = V::zero();
      for (std::size_t w = 0; w < count; ++w) any = any | candidates(first, block, plan.words[w], case_bit);
      if (V::lane_bits(any) == 0) [[likely]] return false;
      for (std::size_t w = 0; w < best; ++w) {
        const VectorWord& word = plan.words[w];
        for (std::uint32_t c = V::lane_bits(candidates(first, block, word, case_bit)); c != 0; c &= c - 1) {
          const std::size_t at = origin + static_cast<std::size_t>(__builtin_ctz(c));
          if (at + word.length <= n && word_at(text + at, word)) {
            best = w;
            break;
          }
        }
      }
      return best == 0;
    };

    // Blocks whose reads stay inside the message run in place; the rest of
    // the message is copied once into a zero-padded buffer.
    const std::size_t reach = kLanes + plan.max_length - 1;  // bytes one block reads
    std::size_t at = 0;
    for (; at + reach <= n; at += kLanes) {
      if (scan_block(text + at, at)) return best;
    }
    if (at < n) {
      alignas(64) unsigned char tail[kTail] = {};
      std::memcpy(tail, text + at, n - at);
      for (std::size_t off = 0; at + off < n; off += kLanes) {
        if (scan_block(tail + off, at + off)) return best;
      }
    }
    *lead_seen = V::lane_bits(leads) != 0;
    return best;
  }
};

}  // namespace quorvane::chat
