#include "utf16_utf8.h"

namespace vorn_glue {

Utf8Result utf16_to_utf8(const uint16_t* in, size_t n, char* out, StringPolicy policy) noexcept {
  size_t o = 0;
  size_t i = 0;
  while (i < n) {
    // Most text in a chat line or a key is ASCII: copy runs of it first.
    while (i < n && in[i] < 0x80 && in[i] != 0) out[o++] = static_cast<char>(in[i++]);
    if (i == n) break;
    uint32_t c = in[i];
    if (c == 0) {
      if (policy != StringPolicy::kChecked) return {0, Utf16Fault::kNul, i};
      out[o++] = ' ';
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
        out[o++] = static_cast<char>(0xF0 | (c >> 18));
        out[o++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[o++] = static_cast<char>(0x80 | (c & 0x3F));
        i += 2;
        continue;
      }
      if (policy == StringPolicy::kStored) return {0, Utf16Fault::kUnpairedSurrogate, i};
      c = 0xFFFD;
    }
    if (c < 0x800) {
      out[o++] = static_cast<char>(0xC0 | (c >> 6));
      out[o++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out[o++] = static_cast<char>(0xE0 | (c >> 12));
      out[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[o++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    ++i;
  }
  out[o] = '\0';
  return {o, Utf16Fault::kNone, 0};
}

bool has_four_byte_sequence(const char* text) noexcept {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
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
