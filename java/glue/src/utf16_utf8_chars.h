// The one-char-at-a-time conversion shared by utf16_to_utf8_per_char and by
// the block converters for blocks they cannot take whole (a surrogate, a
// char of three UTF-8 bytes, U+0000). Internal to the conversion files.
#ifndef VORN_GLUE_UTF16_UTF8_CHARS_H_
#define VORN_GLUE_UTF16_UTF8_CHARS_H_

#include "utf16_utf8.h"

namespace vorn_glue {

// Converts the chars that start in in[i, end) (a pair that starts at end - 1
// also takes in[end]; n bounds the look for its second half), advancing i
// and o. False, with *fault set, when the policy refuses a char.
[[gnu::always_inline]] inline bool convert_chars(const uint16_t* in, size_t& i, size_t end,
                                                 size_t n, char* out, size_t& o,
                                                 StringPolicy policy, Utf8Result* fault) noexcept {
  while (i < end) {
    // Most text in a chat line or a key is ASCII: copy runs of it first.
    while (i < end && in[i] < 0x80 && in[i] != 0) out[o++] = static_cast<char>(in[i++]);
    if (i == end) break;
    uint32_t c = in[i];
    if (c == 0) {
      if (policy != StringPolicy::kChecked) {
        *fault = {0, Utf16Fault::kNul, i};
        return false;
      }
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
      if (policy == StringPolicy::kStored) {
        *fault = {0, Utf16Fault::kUnpairedSurrogate, i};
        return false;
      }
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
  return true;
}

}  // namespace vorn_glue

#endif  // VORN_GLUE_UTF16_UTF8_CHARS_H_
