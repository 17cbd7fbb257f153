#include "utf16_utf8.h"

#include <bit>

// Both are part of the baseline instruction set of their architecture.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VORN_GLUE_SSE2 1
#elif defined(__aarch64__) || defined(_M_ARM64)
#include <arm_neon.h>
#define VORN_GLUE_NEON 1
#endif

namespace vorn_glue {
namespace {

constexpr size_t kBlock = 8;

// Writes in[0, 8) narrowed to bytes at out[0, 8) and returns how many of the
// leading units are ASCII other than U+0000: those bytes are their UTF-8, the
// rest is overwritten by the caller.
inline size_t ascii_prefix_of_block(const uint16_t* in, char* out) noexcept {
#if defined(VORN_GLUE_SSE2)
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
  // u in [1, 0x7F] exactly when u + 0x7FFF, read as signed, lies in
  // [-0x8000, -0x7F82]: SSE2 has no unsigned 16-bit compare.
  const __m128i shifted = _mm_add_epi16(units, _mm_set1_epi16(0x7FFF));
  const __m128i ascii = _mm_cmplt_epi16(shifted, _mm_set1_epi16(-0x7F81));
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ascii));  // two bits per unit
  return static_cast<size_t>(std::countr_zero(~mask)) / 2;  // 16 / 2 when all are ASCII
#elif defined(VORN_GLUE_NEON)
  const uint16x8_t units = vld1q_u16(in);
  vst1_u8(reinterpret_cast<uint8_t*>(out), vmovn_u16(units));
  const uint16x8_t ascii = vcltq_u16(vsubq_u16(units, vdupq_n_u16(1)), vdupq_n_u16(0x7F));
  const uint64_t mask = vget_lane_u64(vreinterpret_u64_u8(vmovn_u16(ascii)), 0);  // a byte per unit
  return static_cast<size_t>(std::countr_zero(~mask)) / 8;  // 64 / 8 when all are ASCII
#else
  size_t k = 0;
  while (k < kBlock && in[k] < 0x80 && in[k] != 0) {
    out[k] = static_cast<char>(in[k]);
    ++k;
  }
  return k;
#endif
}

}  // namespace

Utf8Result utf16_to_utf8(const uint16_t* in, size_t n, char* out, StringPolicy policy) noexcept {
  size_t o = 0;
  size_t i = 0;
  while (i < n) {
    // Most text in a chat line or a key is ASCII: copy runs of it eight
    // units at a time. A block writes eight bytes wherever its run ends;
    // that fits, since out holds 3 bytes for each of the (at least eight)
    // units still to come.
    while (n - i >= kBlock) {
      const size_t ascii = ascii_prefix_of_block(in + i, out + o);
      i += ascii;
      o += ascii;
      if (ascii < kBlock) break;
    }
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
