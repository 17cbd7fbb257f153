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

#if defined(__x86_64__)
#include <immintrin.h>

#include "common/cpu_avx2.h"
#endif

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
    if (lead == 0xE0)
      lo = 0xA0;  // overlong
    else if (lead == 0xED)
      hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0)
      lo = 0x90;  // overlong
    else if (lead == 0xF4)
      hi = 0x8F;  // above U+10FFFF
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

namespace utf8_detail {

// Sequence by sequence, with ASCII skipped eight bytes at a time.
inline bool is_valid_scalar(std::string_view text) noexcept {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                "the ASCII skip reads the first byte as the lowest");
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  // Chat lines and world names are mostly ASCII, with a few accented letters
  // or emoji: eight bytes are tested at once and the ASCII bytes before the
  // first high bit skipped in one step, so only the non-ASCII sequences are
  // read one by one.
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t high = word & kHighBits;
    if (high == 0) {
      p += 8;
      continue;
    }
    p += static_cast<unsigned>(__builtin_ctzll(high)) / 8;
    const Utf8Step step = decode_utf8(p, end);
    if (!step.valid) return false;
    p += step.length;
  }
  // Fewer than eight bytes are left. When the last eight bytes of the text
  // are ASCII, so are these (and no sequence before them is cut short);
  // a text under eight bytes is tested whole with overlapping loads.
  if (p != end) {
    const std::size_t n = text.size();
    std::uint64_t last;
    if (n >= 8) {
      std::memcpy(&last, end - 8, 8);
    } else if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, end - 4, 4);
      last = a | b;
    } else {
      last = p[0] | p[n / 2] | p[n - 1];
    }
    if (!(last & kHighBits)) return true;
  }
  while (p != end) {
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

#if defined(__x86_64__)
// The AVX2 form reads 32 bytes at once and needs at least 35 (its later
// blocks read the three bytes before them in place).
inline constexpr std::size_t kAvx2MinLength = 35;

inline bool cpu_has_avx2() noexcept {
  static const bool has = cpu_supports_avx2();
  return has;
}

// The errors of 32 bytes given the 32 bytes that end one, two and three
// bytes before each: every byte pair (previous byte, byte) is classified by
// three 16-entry tables (high nibble of the previous byte, its low nibble,
// high nibble of the byte), whose bits stand for the ways a pair can be ill
// formed; a pair is wrong where all three agree on a bit. A byte two or three
// places after a three- or four-byte lead must be a continuation, which the
// tables alone cannot see. Nonzero lanes are errors.
__attribute__((target("avx2"))) inline __m256i utf8_block_errors(__m256i input, __m256i prev1,
                                                                 __m256i prev2,
                                                                 __m256i prev3) noexcept {
  constexpr char kTooShort = 1 << 0;                         // lead, then ASCII or another lead
  constexpr char kTooLong = 1 << 1;                          // ASCII, then a continuation
  constexpr char kOverlong3 = 1 << 2;                        // E0, then 80..9F
  constexpr char kTooLarge = 1 << 3;                         // F4 then 90..BF, or F5..FF
  constexpr char kSurrogate = 1 << 4;                        // ED, then A0..BF
  constexpr char kOverlong2 = 1 << 5;                        // C0 or C1
  constexpr char kTooLarge1000 = 1 << 6;                     // F5..FF then 80..8F
  constexpr char kOverlong4 = 1 << 6;                        // F0, then 80..8F
  constexpr char kTwoConts = static_cast<char>(1 << 7);      // a continuation after a continuation
  constexpr char kCarry = kTooShort | kTooLong | kTwoConts;  // decided by the high nibbles alone
  const __m256i byte_1_high_table = _mm256_setr_epi8(
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m256i byte_1_low_table = _mm256_setr_epi8(
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
      kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
      kLarge | kSurrogate, kLarge, kLarge, kCarry | kOverlong3 | kOverlong2 | kOverlong4,
      kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge,
      kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge);
  constexpr char kCont80 =
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
  constexpr char kCont90 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
  constexpr char kContA0 = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
  const __m256i byte_2_high_table = _mm256_setr_epi8(
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kCont80, kCont90, kContA0, kContA0, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kCont80, kCont90,
      kContA0, kContA0, kTooShort, kTooShort, kTooShort, kTooShort);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i byte_1_high =
      _mm256_shuffle_epi8(byte_1_high_table, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
  const __m256i byte_1_low = _mm256_shuffle_epi8(byte_1_low_table, _mm256_and_si256(prev1, nibble));
  const __m256i byte_2_high =
      _mm256_shuffle_epi8(byte_2_high_table, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
  // Only E0..FF two places back and F0..FF three places back reach 0x80.
  const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must_continue =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must_continue, special);
}

__attribute__((target("avx2"))) inline __m256i utf8_load(const unsigned char* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// text.size() >= kAvx2MinLength. The first block takes zeros (ASCII) for
// the bytes before the text; the others read them in place; the last block
// ends at the text's end, overlapping the one before, and checks that no
// sequence is cut off there.
__attribute__((target("avx2"))) inline bool is_valid_avx2(std::string_view text) noexcept {
  const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const __m256i first = utf8_load(p);
  // The 32 bytes from k places before the text's start, zeros first.
  const __m256i carried = _mm256_permute2x128_si256(_mm256_setzero_si256(), first, 0x21);
  __m256i errors = utf8_block_errors(first, _mm256_alignr_epi8(first, carried, 15),
                                     _mm256_alignr_epi8(first, carried, 14),
                                     _mm256_alignr_epi8(first, carried, 13));
  std::size_t at = 32;
  for (; at + 32 <= n; at += 32) {
    errors =
        _mm256_or_si256(errors, utf8_block_errors(utf8_load(p + at), utf8_load(p + at - 1),
                                                  utf8_load(p + at - 2), utf8_load(p + at - 3)));
  }
  const std::size_t last = n - 32;
  const __m256i tail = utf8_load(p + last);
  if (at < n) {
    errors = _mm256_or_si256(
        errors, utf8_block_errors(tail, utf8_load(p + last - 1), utf8_load(p + last - 2),
                                  utf8_load(p + last - 3)));
  }
  // A lead among the last three bytes that its sequence does not fit after.
  const __m256i max_at_end =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  errors = _mm256_or_si256(errors, _mm256_subs_epu8(tail, max_at_end));
  return _mm256_testz_si256(errors, errors) != 0;
}
#endif

}  // namespace utf8_detail

inline bool is_valid_utf8(std::string_view text) noexcept {
#if defined(__x86_64__)
  if (text.size() >= utf8_detail::kAvx2MinLength && utf8_detail::cpu_has_avx2()) {
    return utf8_detail::is_valid_avx2(text);
  }
#endif
  return utf8_detail::is_valid_scalar(text);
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
