// utf16_to_utf8 eight units at a time. A chat line mixes ASCII with accented
// and Greek letters (two UTF-8 bytes each) at no fixed rhythm, so a loop that
// branches per char or per ASCII run mispredicts several times a line. Here
// a block of eight units below U+0800 (none U+0000) is converted whole with
// no branch on its content: each unit's two-byte form is computed beside the
// unit itself, the ASCII ones are picked by a mask, and one byte shuffle,
// chosen by the mask from a table, packs the bytes together. A block holding
// anything else (a surrogate, a char of three bytes, U+0000) goes char by
// char. The input is padded in place to whole blocks with ASCII, whose bytes
// (one per padding unit, at the very end) are then dropped.
//
// x86-64: the shuffle is SSSE3, beyond the baseline, so it is used only where
// the CPU reports it; elsewhere utf16_to_utf8_per_char runs. aarch64: NEON's
// table look-up is baseline.
#include <cstring>

#include "utf16_utf8.h"
#include "utf16_utf8_chars.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#include <cpuid.h>
#include <tmmintrin.h>
#define VORN_GLUE_BLOCKS_SSSE3 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#define VORN_GLUE_BLOCKS_NEON 1
#endif

namespace vorn_glue {
namespace {

constexpr size_t kBlock = 8;
constexpr uint16_t kPadding = 'a';

#if defined(VORN_GLUE_BLOCKS_SSSE3) || defined(VORN_GLUE_BLOCKS_NEON)

// For each mask of which of the eight units are ASCII (bit k: unit k): the
// byte indices that pick, from the eight 16-bit lanes (low byte: an ASCII
// unit, or the lead byte; high byte: the continuation byte), the UTF-8 of
// the block in order; unused places select zero. And the bytes it makes.
struct BlockShuffles {
  alignas(16) uint8_t pick[256][16];
  uint8_t length[256];
};

constexpr BlockShuffles make_block_shuffles() {
  BlockShuffles s{};
  for (int mask = 0; mask < 256; ++mask) {
    int j = 0;
    for (int k = 0; k < 8; ++k) {
      s.pick[mask][j++] = static_cast<uint8_t>(2 * k);
      if ((mask & (1 << k)) == 0) s.pick[mask][j++] = static_cast<uint8_t>(2 * k + 1);
    }
    s.length[mask] = static_cast<uint8_t>(j);
    while (j < 16) s.pick[mask][j++] = 0x80;  // out of range: a zero byte
  }
  return s;
}

constexpr BlockShuffles kBlockShuffles = make_block_shuffles();

// The shared loop; Block converts in[i, i + 8) into out + o when all eight
// are in [1, U+07FF] and returns the bytes written, or 0 when not.
template <typename Block>
[[gnu::always_inline]] inline Utf8Result convert_blocks(uint16_t* in, size_t n, char* out,
                                                        StringPolicy policy, Block block) noexcept {
  const size_t padded = utf16_buffer_units(n);
  for (size_t k = n; k < padded; ++k) in[k] = kPadding;
  size_t i = 0;
  size_t o = 0;
  Utf8Result fault{};
  // out has room for a block's 16 bytes at any block start: o <= 3 i and
  // i <= padded - 8 <= n - 1.
  while (padded - i >= kBlock) {
    const size_t bytes = block(in + i, out + o);
    if (bytes != 0) {
      i += kBlock;
      o += bytes;
      continue;
    }
    // A pair that starts in the block's last unit takes one more: the
    // blocks after it start one unit later, and the last few units (at
    // most seven, padding included) go char by char below.
    if (!convert_chars(in, i, i + kBlock, n, out, o, policy, &fault)) return fault;
  }
  if (!convert_chars(in, i, padded, n, out, o, policy, &fault)) return fault;
  o -= padded - n;  // the padding's bytes, one each, last
  out[o] = '\0';
  return {o, Utf16Fault::kNone, 0};
}

#endif

#if defined(VORN_GLUE_BLOCKS_SSSE3)

[[gnu::target("ssse3")]] size_t convert_block_ssse3(const uint16_t* in, char* out) noexcept {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // SSE has no unsigned 16-bit compare: u in [1, limit] exactly when
  // u + 0x7FFF, read as signed, is below -0x8000 + limit.
  const __m128i shifted = _mm_add_epi16(units, _mm_set1_epi16(0x7FFF));
  const __m128i small = _mm_cmplt_epi16(shifted, _mm_set1_epi16(-0x8000 + 0x7FF));
  if (_mm_movemask_epi8(small) != 0xFFFF) return 0;
  const __m128i ascii = _mm_cmplt_epi16(shifted, _mm_set1_epi16(-0x8000 + 0x7F));
  const unsigned mask =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, _mm_setzero_si128())));
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
  const __m128i next = _mm_slli_epi16(
      _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80)), 8);
  const __m128i lanes =
      _mm_or_si128(_mm_and_si128(ascii, units), _mm_andnot_si128(ascii, _mm_or_si128(lead, next)));
  const __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(kBlockShuffles.pick[mask]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(lanes, pick));
  return kBlockShuffles.length[mask];
}

[[gnu::target("ssse3")]] Utf8Result utf16_to_utf8_ssse3(uint16_t* in, size_t n, char* out,
                                                        StringPolicy policy) noexcept {
  return convert_blocks(in, n, out, policy, convert_block_ssse3);
}

using Converter = Utf8Result (*)(uint16_t*, size_t, char*, StringPolicy) noexcept;

// CPUID itself rather than __builtin_cpu_supports, whose run-time support
// not every toolchain of the jar's platforms links (musl and macOS builds).
bool cpu_has_ssse3() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & (1u << 9)) != 0;  // leaf 1, ECX bit 9: SSSE3
}

Converter choose_converter() noexcept {
  if (cpu_has_ssse3()) return utf16_to_utf8_ssse3;
  return [](uint16_t* in, size_t n, char* out, StringPolicy policy) noexcept {
    return utf16_to_utf8_per_char(in, n, out, policy);
  };
}

#elif defined(VORN_GLUE_BLOCKS_NEON)

size_t convert_block_neon(const uint16_t* in, char* out) noexcept {
  const uint16x8_t units = vld1q_u16(in);
  const uint16x8_t less_one = vsubq_u16(units, vdupq_n_u16(1));  // U+0000 wraps to 0xFFFF
  const uint16x8_t small = vcltq_u16(less_one, vdupq_n_u16(0x7FF));
  if (vminvq_u16(small) != 0xFFFF) return 0;
  const uint16x8_t ascii = vcltq_u16(less_one, vdupq_n_u16(0x7F));
  static const uint16_t kBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
  const unsigned mask = vaddvq_u16(vandq_u16(ascii, vld1q_u16(kBits)));
  const uint16x8_t lead = vorrq_u16(vshrq_n_u16(units, 6), vdupq_n_u16(0xC0));
  const uint16x8_t next =
      vshlq_n_u16(vorrq_u16(vandq_u16(units, vdupq_n_u16(0x3F)), vdupq_n_u16(0x80)), 8);
  const uint16x8_t lanes = vbslq_u16(ascii, units, vorrq_u16(lead, next));
  const uint8x16_t bytes =
      vqtbl1q_u8(vreinterpretq_u8_u16(lanes), vld1q_u8(kBlockShuffles.pick[mask]));
  vst1q_u8(reinterpret_cast<uint8_t*>(out), bytes);
  return kBlockShuffles.length[mask];
}

#endif

}  // namespace

Utf8Result utf16_to_utf8(uint16_t* in, size_t n, char* out, StringPolicy policy) noexcept {
#if defined(VORN_GLUE_BLOCKS_SSSE3)
  static const Converter converter = choose_converter();
  return converter(in, n, out, policy);
#elif defined(VORN_GLUE_BLOCKS_NEON)
  return convert_blocks(in, n, out, policy, convert_block_neon);
#else
  return utf16_to_utf8_per_char(in, n, out, policy);
#endif
}

}  // namespace vorn_glue
