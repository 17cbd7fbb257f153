// UTF-8 as the Unicode Standard defines it (Table 3-7, well-formed byte
// sequences): no overlong forms, no encoded surrogates, nothing above
// U+10FFFF, no truncated sequences. One decoder serves the validation of C
// string arguments and the Unicode lower-casing, so both agree on what is
// well formed. Compiled into both libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace common {

// One step of decoding: the code point read and how many bytes it took. An
// ill-formed sequence reads as its first byte alone (length 1, valid false),
// so a caller can copy it through and resume at the next byte.
struct Utf8Step {
  char32_t code_point;
  std::uint32_t length;
  bool valid;
};

// Decodes the sequence starting at p; p < end. Reads nothing at or past end.
inline Utf8Step decode_utf8(const unsigned char* p, const unsigned char* end) noexcept {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1, true};
  std::uint32_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;       // overlong
    else if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;       // overlong
    else if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {lead, 1, false};  // continuation byte as lead, C0/C1, F5..FF
  }
  if (static_cast<std::size_t>(end - p) < length || p[1] < lo || p[1] > hi) return {lead, 1, false};
  cp = (cp << 6) | (p[1] & 0x3F);
  for (std::uint32_t i = 2; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return {lead, 1, false};
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {cp, length, true};
}

// Writes the UTF-8 form of cp (a scalar value, not a surrogate) and returns
// the position after it; at most four bytes.
inline char* encode_utf8(char32_t cp, char* out) noexcept {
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

inline bool is_valid_utf8(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p != end) {
    // Chat lines and world names are mostly ASCII: skip 16 bytes at a time
    // (two words the compiler keeps in registers), then 8.
    while (end - p >= 16) {
      std::uint64_t a, b;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      if ((a | b) & 0x8080808080808080ULL) break;
      p += 16;
    }
    if (end - p >= 8) {
      std::uint64_t a;
      std::memcpy(&a, p, 8);
      if (!(a & 0x8080808080808080ULL)) {
        p += 8;
        continue;
      }
    }
    if (p == end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const Utf8Step step = decode_utf8(p, end);
    if (!step.valid) return false;
    p += step.length;
  }
  return true;
}

// Reads a C string argument: the bytes before its NUL, accepted only when
// they are valid UTF-8. NULL and invalid UTF-8 give nullopt.
inline std::optional<std::string_view> utf8_arg(const char* text) noexcept {
  if (text == nullptr) return std::nullopt;
  std::string_view view(text);
  if (!is_valid_utf8(view)) return std::nullopt;
  return view;
}

}  // namespace common
