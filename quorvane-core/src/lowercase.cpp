#include "quorvane/lowercase.h"

#include <array>
#include <cstdint>

#include "case_tables.h"

namespace quorvane {
namespace {

namespace t = case_tables;

static_assert(t::kMaxGrowthNum * 2 <= t::kMaxGrowthDen * 3,
              "max_full_lowercase_size assumes growth of at most 3/2 per code point");

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr std::uint8_t kCased = 1;
constexpr std::uint8_t kCaseIgnorable = 2;
constexpr std::uint8_t kIllFormed = 0xFF;  // a byte that starts no well-formed sequence

constexpr unsigned class_of(char32_t cp) noexcept {
  if (cp >= t::kLimit) return 0;
  const std::uint32_t block = t::kStage1[cp >> t::kShift];
  return t::kStage2[(block << t::kShift) | (cp & ((1u << t::kShift) - 1))];
}

// Case properties of the ASCII characters: letters are cased; the
// apostrophe, period, colon, circumflex and grave accent are case-ignorable.
constexpr std::array<std::uint8_t, 128> kAsciiFlags = [] {
  std::array<std::uint8_t, 128> flags{};
  for (char32_t c = 0; c < 128; ++c) flags[c] = t::kClassFlags[class_of(c)];
  return flags;
}();

struct Decoded {
  char32_t cp;
  unsigned length;  // bytes consumed; 1 for an ill-formed byte
  bool valid;
};

// Well-formed UTF-8 as in the Unicode Standard's Table 3-7.
inline Decoded decode(const unsigned char* p, const unsigned char* end) noexcept {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1, true};
  unsigned length;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {lead, 1, false};
  }
  if (static_cast<std::size_t>(end - p) < length || p[1] < lo || p[1] > hi) return {lead, 1, false};
  cp = (cp << 6) | (p[1] & 0x3F);
  for (unsigned i = 2; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return {lead, 1, false};
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {cp, length, true};
}

inline char* encode(char32_t cp, char* out) noexcept {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

inline std::uint8_t flags_at(const unsigned char* p, const unsigned char* end, unsigned* length) noexcept {
  const Decoded d = decode(p, end);
  *length = d.length;
  return d.valid ? t::kClassFlags[class_of(d.cp)] : kIllFormed;
}

// The second half of Final_Sigma: is the sigma followed by zero or more
// case-ignorable characters and then a cased one? A character that is both
// (modifier letters such as U+02B0) is skipped as case-ignorable, as ICU, the
// reference implementation, does.
bool followed_by_cased(const unsigned char* p, const unsigned char* end) noexcept {
  while (p != end) {
    unsigned length;
    const std::uint8_t flags = flags_at(p, end, &length);
    if (flags == kIllFormed) return false;
    if (!(flags & kCaseIgnorable)) return (flags & kCased) != 0;
    p += length;
  }
  return false;
}

}  // namespace

std::size_t full_lowercase_into(std::string_view text, char* out) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  char* const start = out;
  // First half of Final_Sigma, kept while scanning forward: the last
  // character that is not case-ignorable was cased.
  bool after_cased = false;
  while (p != end) {
    const unsigned char byte = *p;
    if (byte < 0x80) {
      *out++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte);
      const std::uint8_t flags = kAsciiFlags[byte];
      if (!(flags & kCaseIgnorable)) after_cased = (flags & kCased) != 0;
      ++p;
      continue;
    }
    const Decoded d = decode(p, end);
    p += d.length;
    if (!d.valid) {
      *out++ = static_cast<char>(byte);
      after_cased = false;
      continue;
    }
    const unsigned cls = class_of(d.cp);
    const std::uint8_t flags = t::kClassFlags[cls];
    if (d.cp == kCapitalSigma) {
      out = encode(after_cased && !followed_by_cased(p, end) ? kFinalSigma : kSmallSigma, out);
    } else if (t::kClassKind[cls] == 0) {
      out = encode(static_cast<char32_t>(static_cast<std::int32_t>(d.cp) + t::kClassValue[cls]), out);
    } else {
      const auto value = static_cast<std::uint32_t>(t::kClassValue[cls]);
      const char32_t* mapping = &t::kMultiMapping[value / 4];
      for (std::uint32_t i = 0; i < value % 4; ++i) out = encode(mapping[i], out);
    }
    if (!(flags & kCaseIgnorable)) after_cased = (flags & kCased) != 0;
  }
  return static_cast<std::size_t>(out - start);
}

std::string full_lowercase(std::string_view text) {
  std::string out(max_full_lowercase_size(text.size()), '\0');
  out.resize(full_lowercase_into(text, out.data()));
  return out;
}

std::string_view unicode_case_tables_version() noexcept { return t::kUnicodeVersion; }

}  // namespace quorvane
