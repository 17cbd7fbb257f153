// The byte scan: one pass over the message's bytes that reads them as the
// bytes of its full lower-case copy would read to an ASCII word. That copy
// differs from the message in ways that matter to an ASCII word only at three
// kinds of place: ASCII capitals become small letters, U+212A KELVIN SIGN
// becomes 'k', and U+0130 becomes 'i' followed by the non-ASCII U+0307. Every
// other code point lower-cases to a non-empty run of non-ASCII bytes (UTF-8
// continuation and lead bytes are never ASCII), and any such run, whatever
// its length, just keeps ASCII words apart; so each non-ASCII byte is read as
// kOther.
#include <array>
#include <cstring>

#include "chat_scans.h"

namespace quorvane::chat {
namespace {

constexpr std::uint64_t kEmptyWindow = 0x8080808080808080ULL;  // eight kOther bytes

constexpr std::array<std::uint8_t, 256> make_fold() {
  std::array<std::uint8_t, 256> fold{};
  for (unsigned b = 0; b < 256; ++b) {
    fold[b] = b >= 0x80 ? kOther : static_cast<std::uint8_t>(b >= 'A' && b <= 'Z' ? b | 0x20 : b);
  }
  return fold;
}
constexpr std::array<std::uint8_t, 256> kFold = make_fold();

template <bool kLongWords>
std::size_t scan(const CompiledRule& rule, std::string_view message) noexcept {
  std::size_t best = rule.searched;  // list position of the best word so far
  if (rule.scan_words.empty()) return best;
  const std::size_t first = rule.scan_words.front().index;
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
    if (!(rule.pair_ends[pair / 64] >> (pair % 64) & 1)) [[likely]]
      return false;
    for (const ScanWord& w : rule.scan_words) {
      if (w.index >= best) break;
      if ((window & w.mask) != w.tail) continue;
      if constexpr (kLongWords) {
        if (w.length > 8) {
          if (count < w.length) continue;
          bool head = true;
          const std::string& word = rule.words[w.index];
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

}  // namespace

std::size_t scan_bytes(const CompiledRule& rule, std::string_view message) noexcept {
  return rule.long_words ? scan<true>(rule, message) : scan<false>(rule, message);
}

bool has_ascii_lowering_exception(std::string_view message) noexcept {
  // memchr finds the lead bytes fast; most messages that hold them hold
  // other symbols (U+2026, U+2764, ...), so each is checked in place.
  const auto* const end = reinterpret_cast<const unsigned char*>(message.data()) + message.size();
  for (const void* at = std::memchr(message.data(), 0xE2, message.size()); at != nullptr;) {
    const auto* p = static_cast<const unsigned char*>(at);
    if (end - p >= 3 && p[1] == 0x84 && p[2] == 0xAA) return true;
    at = std::memchr(p + 1, 0xE2, static_cast<std::size_t>(end - p - 1));
  }
  for (const void* at = std::memchr(message.data(), 0xC4, message.size()); at != nullptr;) {
    const auto* p = static_cast<const unsigned char*>(at);
    if (end - p >= 2 && p[1] == 0xB0) return true;
    at = std::memchr(p + 1, 0xC4, static_cast<std::size_t>(end - p - 1));
  }
  return false;
}

}  // namespace quorvane::chat
