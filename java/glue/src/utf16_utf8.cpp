/*
 * Converts UTF-16 to UTF-8 one char at a time under a StringPolicy, detects four-byte UTF-8
 * sequences, and decodes UTF-8 back to UTF-16.
 */
#include "utf16_utf8.h"

#include "utf16_utf8_chars.h"

namespace vorn_glue {

Utf8Result utf16_to_utf8_per_char(const uint16_t* in, size_t n, char* out,
                                  StringPolicy policy) noexcept {
  size_t i = 0;
  size_t o = 0;
  Utf8Result fault{};
  // On a fault, convert_chars fills fault, and it is returned unchanged.
  if (!convert_chars(in, i, n, n, out, o, policy, &fault)) return fault;
  out[o] = '\0';
  return {o, Utf16Fault::kNone, 0};
}

bool has_four_byte_sequence(const char* text) noexcept {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    // Only four-byte lead bytes are 0xF0 or above; continuation bytes stay below 0xC0.
    if (*p >= 0xF0) return true;
  }
  return false;
}

size_t utf8_to_utf16(const char* text, uint16_t* out) noexcept {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t o = 0;
  while (*p != 0) {
    uint32_t c = *p;
    if (c < 0x80) {
      ++p;
    } else if (c < 0xE0) {
      c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if (c < 0xF0) {
      c = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F);
      p += 3;
    } else {
      c = ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3F);
      p += 4;
      // For example, U+1F600 minus 0x10000 is 0xF600, giving 0xD83D then 0xDE00.
      c -= 0x10000;
      out[o++] = static_cast<uint16_t>(0xD800 + (c >> 10));
      out[o++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
      continue;
    }
    out[o++] = static_cast<uint16_t>(c);
  }
  return o;
}

}  // namespace vorn_glue
