// Sixteen bytes handled as one value: the few operations the chat filter's
// block scan needs, written once for SSE2 (baseline x86-64), once for NEON
// (baseline aarch64) and once in plain C++ for every other CPU. Each form
// gives the same results; the scan is written against this type only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUORVANE_BYTE_VECTOR_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define QUORVANE_BYTE_VECTOR_NEON 1
#endif

namespace quorvane {

struct ByteVector16 {
  static constexpr std::size_t kLanes = 16;

#if defined(QUORVANE_BYTE_VECTOR_SSE2)
  __m128i v;

  static ByteVector16 load(const unsigned char* p) noexcept {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  static ByteVector16 splat(std::uint8_t b) noexcept {
    return {_mm_set1_epi8(static_cast<char>(b))};
  }
  static ByteVector16 zero() noexcept { return {_mm_setzero_si128()}; }
  ByteVector16 operator|(ByteVector16 b) const noexcept { return {_mm_or_si128(v, b.v)}; }
  ByteVector16 operator&(ByteVector16 b) const noexcept { return {_mm_and_si128(v, b.v)}; }
  // Lanes that are equal become 0xFF, the others 0.
  static ByteVector16 equal(ByteVector16 a, ByteVector16 b) noexcept {
    return {_mm_cmpeq_epi8(a.v, b.v)};
  }
  // One bit per lane (bit i for lane i) from lanes that are 0xFF or 0.
  static std::uint32_t lane_bits(ByteVector16 mask) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(mask.v));
  }

#elif defined(QUORVANE_BYTE_VECTOR_NEON)
  uint8x16_t v;

  static ByteVector16 load(const unsigned char* p) noexcept { return {vld1q_u8(p)}; }
  static ByteVector16 splat(std::uint8_t b) noexcept { return {vdupq_n_u8(b)}; }
  static ByteVector16 zero() noexcept { return {vdupq_n_u8(0)}; }
  ByteVector16 operator|(ByteVector16 b) const noexcept { return {vorrq_u8(v, b.v)}; }
  ByteVector16 operator&(ByteVector16 b) const noexcept { return {vandq_u8(v, b.v)}; }
  static ByteVector16 equal(ByteVector16 a, ByteVector16 b) noexcept {
    return {vceqq_u8(a.v, b.v)};
  }
  static std::uint32_t lane_bits(ByteVector16 mask) noexcept {
    // Keep one distinct bit per lane of each half, then add the halves'
    // lanes up: the sums are the two bytes of the mask.
    static constexpr std::uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                  1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weighted = vandq_u8(mask.v, vld1q_u8(kWeights));
    return static_cast<std::uint32_t>(vaddv_u8(vget_low_u8(weighted))) |
           static_cast<std::uint32_t>(vaddv_u8(vget_high_u8(weighted))) << 8;
  }

#else
  std::uint8_t v[16];

  static ByteVector16 load(const unsigned char* p) noexcept {
    ByteVector16 r;
    std::memcpy(r.v, p, 16);
    return r;
  }
  static ByteVector16 splat(std::uint8_t b) noexcept {
    ByteVector16 r;
    std::memset(r.v, b, 16);
    return r;
  }
  static ByteVector16 zero() noexcept { return splat(0); }
  ByteVector16 operator|(ByteVector16 b) const noexcept {
    for (std::size_t i = 0; i < 16; ++i) b.v[i] |= v[i];
    return b;
  }
  ByteVector16 operator&(ByteVector16 b) const noexcept {
    for (std::size_t i = 0; i < 16; ++i) b.v[i] &= v[i];
    return b;
  }
  static ByteVector16 equal(ByteVector16 a, ByteVector16 b) noexcept {
    for (std::size_t i = 0; i < 16; ++i) a.v[i] = a.v[i] == b.v[i] ? 0xFF : 0;
    return a;
  }
  static std::uint32_t lane_bits(ByteVector16 mask) noexcept {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(mask.v[i] >> 7) << i;
    return bits;
  }
#endif
};

}  // namespace quorvane
