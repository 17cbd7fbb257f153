#include "quorvane/chat_filter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>

#include <emmintrin.h>  // SSE2, part of baseline x86-64

#include "quorvane/lowercase.h"

namespace quorvane {
namespace {

// Stands for every byte of the lower-cased message that is not ASCII. No
// ASCII word holds it, so a run of them separates words exactly as the
// non-ASCII text of the real lower-cased copy would.
constexpr std::uint8_t kOther = 0x80;
constexpr std::uint64_t kEmptyWindow = 0x8080808080808080ULL;

constexpr std::array<std::uint8_t, 256> make_fold() {
  std::array<std::uint8_t, 256> fold{};
  for (unsigned b = 0; b < 256; ++b) {
    fold[b] = b >= 0x80 ? kOther : static_cast<std::uint8_t>(b >= 'A' && b <= 'Z' ? b | 0x20 : b);
  }
  return fold;
}
constexpr std::array<std::uint8_t, 256> kFold = make_fold();

bool is_ascii(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

ChatFilterEngine::ChatFilterEngine(ChatFilterRule rule, Strategy strategy) : rule_(std::move(rule)) {
  const auto& words = rule_.blocked_words;
  searched_ = words.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].empty()) {
      searched_ = i;
      break;
    }
  }
  const auto tested = std::span(words).first(searched_);

  byte_scan_ = strategy != Strategy::LowercaseCopy &&
               std::all_of(tested.begin(), tested.end(), [](const std::string& w) {
                 return is_ascii(w) && w.size() <= kRingSize;
               });
  block_scan_ = byte_scan_ && strategy == Strategy::Automatic && tested.size() <= kMaxBlockWords &&
                std::all_of(tested.begin(), tested.end(), [](const std::string& w) {
                  return w.size() <= kBlockWordMax && w.find('\0') == std::string::npos;
                });
  if (block_scan_) {
    for (const std::string& w : tested) {
      BlockWord bw{};
      bw.first.fill(static_cast<std::uint8_t>(w.front()));
      bw.last.fill(static_cast<std::uint8_t>(w.back()));
      std::memcpy(bw.bytes.data(), w.data(), w.size());
      bw.length = static_cast<std::uint32_t>(w.size());
      bw.mask = static_cast<std::uint32_t>((std::uint64_t{1} << w.size()) - 1);
      block_words_.push_back(bw);
    }
  }
  if (byte_scan_) {
    for (std::size_t i = 0; i < tested.size(); ++i) {
      const std::string& w = tested[i];
      ScanWord sw{0, 0, static_cast<std::uint32_t>(w.size()), static_cast<std::uint32_t>(i)};
      const std::size_t tail = std::min<std::size_t>(w.size(), 8);
      for (std::size_t k = w.size() - tail; k < w.size(); ++k) {
        sw.tail = (sw.tail << 8) | static_cast<unsigned char>(w[k]);
      }
      sw.mask = tail == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * tail)) - 1;
      scan_words_.push_back(sw);
      long_words_ |= w.size() > 8;
      const unsigned last = static_cast<unsigned char>(w.back());
      if (w.size() == 1) {
        for (unsigned before = 0; before <= kOther; ++before) {
          const unsigned bit = before << 8 | last;
          pair_ends_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
      } else {
        const unsigned bit = static_cast<unsigned>(static_cast<unsigned char>(w[w.size() - 2])) << 8 | last;
        pair_ends_[bit / 64] |= std::uint64_t{1} << (bit % 64);
      }
    }
  }
}

std::optional<std::string> ChatFilterEngine::inspect_message(std::string_view message) const {
  const auto word = find_blocked_word(message);
  if (!word) return std::nullopt;
  return std::string(*word);
}

std::optional<std::string_view> ChatFilterEngine::find_blocked_word(std::string_view message) const noexcept {
  std::size_t found;
  if (block_scan_ && message.size() <= kBlockScanMax) {
    found = scan_blocks(message);
  } else if (byte_scan_) {
    found = long_words_ ? scan_bytes<true>(message) : scan_bytes<false>(message);
  } else {
    found = search_copy(message);
  }
  if (found == rule_.blocked_words.size()) return std::nullopt;
  return std::string_view(rule_.blocked_words[found]);
}

// One pass over the message's bytes that reads them as the bytes of its full
// lower-case copy would read to an ASCII word. That copy differs from the
// message in ways that matter to an ASCII word only at three kinds of place:
// ASCII capitals become small letters, U+212A KELVIN SIGN becomes 'k', and
// U+0130 becomes 'i' followed by the non-ASCII U+0307. Every other code point
// lower-cases to a non-empty run of non-ASCII bytes (UTF-8 continuation and
// lead bytes are never ASCII), and any such run, whatever its length, just
// keeps ASCII words apart; so each non-ASCII byte is read as kOther.
template <bool kLongWords>
std::size_t ChatFilterEngine::scan_bytes(std::string_view message) const noexcept {
  std::size_t best = searched_;  // list position of the best word so far
  if (scan_words_.empty()) return best;
  const std::size_t first = scan_words_.front().index;
  const auto* p = reinterpret_cast<const unsigned char*>(message.data());
  const auto* const end = p + message.size();
  std::uint64_t window = kEmptyWindow;  // the last eight bytes read, newest lowest
  [[maybe_unused]] std::array<std::uint8_t, kRingSize> ring;
  [[maybe_unused]] std::size_t count = 0;

  // Reads one byte of the lower-cased text; true once nothing better than
  // `best` can turn up.
  auto read = [&](std::uint8_t c) noexcept {
    window = (window << 8) | c;
    if constexpr (kLongWords) ring[count++ % kRingSize] = c;
    const unsigned pair = static_cast<unsigned>(window & 0xFFFF);
    if (!(pair_ends_[pair / 64] >> (pair % 64) & 1)) [[likely]] return false;
    for (const ScanWord& w : scan_words_) {
      if (w.index >= best) break;
      if ((window & w.mask) != w.tail) continue;
      if constexpr (kLongWords) {
        if (w.length > 8) {
          if (count < w.length) continue;
          bool head = true;
          const std::string& word = rule_.blocked_words[w.index];
          for (std::size_t k = 0; k + 8 < w.length && head; ++k) {
            head = ring[(count - w.length + k) % kRingSize] == static_cast<unsigned char>(word[k]);
          }
          if (!head) continue;
        }
      }
      best = w.index;
      return best == first;
    }
    return false;
  };

  while (p != end) {
    const unsigned char b = *p;
    if (b < 0x80) [[likely]] {
      ++p;
      if (read(kFold[b])) break;
    } else if (b == 0xE2 && end - p >= 3 && p[1] == 0x84 && p[2] == 0xAA) {
      p += 3;
      if (read('k')) break;
    } else if (b == 0xC4 && end - p >= 2 && p[1] == 0xB0) {
      p += 2;
      if (read('i') || read(kOther)) break;
    } else {
      ++p;
      if (read(kOther)) break;
    }
  }
  return best;
}

// The byte scan, sixteen bytes at a time, for the common message that holds
// neither U+212A nor U+0130. Without them the lower-cased copy reads, to an
// ASCII word, exactly like the message with ASCII capitals made small and
// every non-ASCII byte left as it is (no ASCII word holds one): a copy of the
// same length, made here in a stack buffer and followed by zeros. Then, for
// sixteen starting positions at once, every word compares its first and last
// bytes; only where both agree (rarely) are the bytes between checked. A word
// running into the zeros cannot match, as no word holds a zero byte. A
// message with a byte 0xE2 or 0xC4 (the lead bytes of the two code points)
// goes to the byte scan.
std::size_t ChatFilterEngine::scan_blocks(std::string_view message) const noexcept {
  const std::size_t n = message.size();
  const auto* const text = reinterpret_cast<const unsigned char*>(message.data());
  constexpr std::size_t kPadding = 32;  // covers the last byte of a 16-byte word at any position < n
  static_assert(kPadding >= kBlockWordMax + 15);
  alignas(16) unsigned char folded[kBlockScanMax + kPadding];
  const __m128i upper_shift = _mm_set1_epi8(static_cast<char>(0x80 - 'A'));
  const __m128i upper_limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i lead_e2 = _mm_set1_epi8(static_cast<char>(0xE2));
  const __m128i lead_c4 = _mm_set1_epi8(static_cast<char>(0xC4));
  __m128i special = _mm_setzero_si128();
  auto fold = [&](const unsigned char* from, std::size_t at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // 'A'..'Z' land on -128..-103 after the shift, nothing else does.
    const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(x, upper_shift), upper_limit);
    special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(x, lead_e2), _mm_cmpeq_epi8(x, lead_c4)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded + at), _mm_or_si128(x, _mm_and_si128(upper, case_bit)));
  };
  std::size_t at = 0;
  for (; at + 16 <= n; at += 16) fold(text + at, at);
  if (at < n) {
    if (n >= 16) {
      fold(text + n - 16, n - 16);  // the last sixteen bytes, overlapping the block before
    } else {
      alignas(16) unsigned char tail[16] = {};
      std::memcpy(tail, text, n);
      fold(tail, 0);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded + n), _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded + n + 16), _mm_setzero_si128());
  if (_mm_movemask_epi8(special) != 0) [[unlikely]] {
    return long_words_ ? scan_bytes<true>(message) : scan_bytes<false>(message);
  }

  const std::size_t words = block_words_.size();
  std::size_t best = searched_;
  for (std::size_t block = 0; block < n; block += 16) {
    const __m128i starts = _mm_load_si128(reinterpret_cast<const __m128i*>(folded + block));
    std::uint32_t candidates[kMaxBlockWords];
    std::uint32_t any = 0;
    for (std::size_t w = 0; w < words; ++w) {
      const BlockWord& word = block_words_[w];
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(folded + block + word.length - 1));
      const __m128i both =
          _mm_and_si128(_mm_cmpeq_epi8(starts, _mm_load_si128(reinterpret_cast<const __m128i*>(word.first.data()))),
                        _mm_cmpeq_epi8(ends, _mm_load_si128(reinterpret_cast<const __m128i*>(word.last.data()))));
      candidates[w] = static_cast<std::uint32_t>(_mm_movemask_epi8(both));
      any |= candidates[w];
    }
    if (any == 0) [[likely]] continue;
    for (std::size_t w = 0; w < std::min(words, best); ++w) {
      const BlockWord& word = block_words_[w];
      const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(word.bytes.data()));
      for (std::uint32_t c = candidates[w]; c != 0; c &= c - 1) {
        const std::size_t start = block + static_cast<std::size_t>(__builtin_ctz(c));
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(folded + start));
        const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, bytes)));
        if ((equal & word.mask) == word.mask) {
          best = w;
          break;
        }
      }
    }
    if (best == 0) break;
  }
  return best;
}

std::size_t ChatFilterEngine::search_copy(std::string_view message) const noexcept {
  const std::size_t capacity = max_full_lowercase_size(message.size());
  constexpr std::size_t kInline = 1024;
  if (capacity <= kInline) {
    char buffer[kInline];
    return search_lowercased({buffer, full_lowercase_into(message, buffer)});
  }
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  return search_lowercased({buffer.get(), full_lowercase_into(message, buffer.get())});
}

std::size_t ChatFilterEngine::search_lowercased(std::string_view lowered) const noexcept {
  for (std::size_t i = 0; i < searched_; ++i) {
    if (contains(lowered, i)) return i;
  }
  return searched_;
}

// glibc's memmem (the two-way algorithm) runs in time linear in the text
// and the word, however the word overlaps itself.
bool ChatFilterEngine::contains(std::string_view text, std::size_t word) const noexcept {
  const std::string& w = rule_.blocked_words[word];
  return ::memmem(text.data(), text.size(), w.data(), w.size()) != nullptr;
}

}  // namespace quorvane
