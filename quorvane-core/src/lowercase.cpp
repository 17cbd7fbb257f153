#include "quorvane/lowercase.h"

#include <array>
#include <cstdint>

#include "case_tables.h"
#include "common/utf8.h"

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

inline std::uint8_t flags_at(const unsigned char* p, const unsigned char* end,
                             unsigned* length) noexcept {
  const common::Utf8Step d = common::decode_utf8(p, end);
  *length = d.length;
  return d.valid ? t::kClassFlags[class_of(d.code_point)] : kIllFormed;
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

CaseProperties case_properties(char32_t cp) noexcept {
  const std::uint8_t flags = t::kClassFlags[class_of(cp)];
  return {(flags & kCased) != 0, (flags & kCaseIgnorable) != 0};
}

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
    const common::Utf8Step d = common::decode_utf8(p, end);
    p += d.length;
    if (!d.valid) {
      *out++ = static_cast<char>(byte);
      after_cased = false;
      continue;
    }
    const unsigned cls = class_of(d.code_point);
    const std::uint8_t flags = t::kClassFlags[cls];
    if (d.code_point == kCapitalSigma) {
      out = common::encode_utf8(
          after_cased && !followed_by_cased(p, end) ? kFinalSigma : kSmallSigma, out);
    } else if (t::kClassKind[cls] == 0) {
      out = common::encode_utf8(
          static_cast<char32_t>(static_cast<std::int32_t>(d.code_point) + t::kClassValue[cls]),
          out);
    } else {
      const auto value = static_cast<std::uint32_t>(t::kClassValue[cls]);
      const char32_t* mapping = &t::kMultiMapping[value / 4];
      for (std::uint32_t i = 0; i < value % 4; ++i) out = common::encode_utf8(mapping[i], out);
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
