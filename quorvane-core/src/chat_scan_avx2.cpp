// The block scan with AVX2, for x86-64 CPUs that have it: thirty-two
// starting positions at a time while the reads stay inside the message, then
// sixteen, and the last few positions from registers that hold the message's
// end followed by zeros, gathered without a trip through memory. Only the
// functions between the target pragmas use AVX2, and all of them are local to
// this file but scan_vector32_avx2, so no AVX2 code can stand in for a
// function that other files share; the engine calls in only after
// cpu_has_avx2().
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "chat_compiled_rule.h"
#include "chat_scans.h"
// Before the target pragmas: its inline functions must stay baseline code.
#include "common/utf8.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
// Vector values pass between functions of this file only, all compiled for
// AVX2, so the calling convention for them is never in doubt.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

#include "chat_block_scan.h"

namespace quorvane::chat {
namespace {

struct ByteVector32 {
  static constexpr std::size_t kLanes = 32;
  __m256i v;

  static ByteVector32 load(const unsigned char* p) noexcept {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  static ByteVector32 splat(std::uint8_t b) noexcept {
    return {_mm256_set1_epi8(static_cast<char>(b))};
  }
  static ByteVector32 zero() noexcept { return {_mm256_setzero_si256()}; }
  ByteVector32 operator|(ByteVector32 b) const noexcept { return {_mm256_or_si256(v, b.v)}; }
  ByteVector32 operator&(ByteVector32 b) const noexcept { return {_mm256_and_si256(v, b.v)}; }
  static ByteVector32 equal(ByteVector32 a, ByteVector32 b) noexcept {
    return {_mm256_cmpeq_epi8(a.v, b.v)};
  }
  static std::uint32_t lane_bits(ByteVector32 mask) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask.v));
  }
};

struct ByteVector16Vex {
  static constexpr std::size_t kLanes = 16;
  __m128i v;

  static ByteVector16Vex load(const unsigned char* p) noexcept {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  static ByteVector16Vex splat(std::uint8_t b) noexcept {
    return {_mm_set1_epi8(static_cast<char>(b))};
  }
  static ByteVector16Vex zero() noexcept { return {_mm_setzero_si128()}; }
  ByteVector16Vex operator|(ByteVector16Vex b) const noexcept { return {_mm_or_si128(v, b.v)}; }
  ByteVector16Vex operator&(ByteVector16Vex b) const noexcept { return {_mm_and_si128(v, b.v)}; }
  static ByteVector16Vex equal(ByteVector16Vex a, ByteVector16Vex b) noexcept {
    return {_mm_cmpeq_epi8(a.v, b.v)};
  }
  static std::uint32_t lane_bits(ByteVector16Vex mask) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(mask.v));
  }
};

// Byte k of the shuffle control that moves lane s + k to lane k: s + k while
// it is below 16, then 0x80, which makes the lane zero.
alignas(64) constexpr std::uint8_t kSlide[16 + 2 * kVectorWordMax + 16] = {
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
};

template <class T>
T load_scalar(const unsigned char* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// The first n < 16 bytes of the message in one register, zeros after them,
// read with loads that stay inside the message (overlapping ones put the same
// bytes in the same places).
__m128i gather_short(const unsigned char* p, std::size_t n) noexcept {
  unsigned __int128 value = 0;
  if (n >= 8) {
    value = load_scalar<std::uint64_t>(p) |
            static_cast<unsigned __int128>(load_scalar<std::uint64_t>(p + n - 8)) << (8 * (n - 8));
  } else if (n >= 4) {
    value = load_scalar<std::uint32_t>(p) |
            static_cast<std::uint64_t>(load_scalar<std::uint32_t>(p + n - 4)) << (8 * (n - 4));
  } else if (n > 0) {
    value = static_cast<std::uint64_t>(p[0]) |
            static_cast<std::uint64_t>(p[n / 2]) << (8 * (n / 2)) |
            static_cast<std::uint64_t>(p[n - 1]) << (8 * (n - 1));
  }
  return _mm_set_epi64x(static_cast<long long>(static_cast<std::uint64_t>(value >> 64)),
                        static_cast<long long>(static_cast<std::uint64_t>(value)));
}

// Runs blocks of V in place over the starting positions from `at` on while
// their reads stay inside the message, then (when the message is long enough)
// one more block that ends its reads at the message's end, which covers every
// position a word of the longest length can start at. Returns true once
// nothing better can turn up; moves `at` past the positions covered.
template <class V>
bool scan_in_place(BlockScan<V>& scan, const VectorPlan& plan, const unsigned char* text,
                   std::size_t n, std::size_t& at) noexcept {
  const auto in_place = [text](std::size_t o) noexcept { return V::load(text + o); };
  const std::size_t reach = scan.reach();
  for (; at + reach <= n; at += V::kLanes) {
    if (scan.block(at, in_place)) return true;
  }
  if (n >= reach && at + plan.max_length <= n) {
    if (scan.block(n - reach, in_place)) return true;
    at = n - plan.max_length + 1;
  }
  return false;
}

// Returns the list position of the first word found (plan.count for none);
// sets lead_seen when the message holds 0xE2 or 0xC4 (not needed once the
// first word of the list is found). Thirty-two positions at a time in place,
// then sixteen in place, then the last few (fewer than the longest word)
// from registers that hold the message's end followed by zeros.
[[gnu::always_inline]] inline std::size_t run_avx2(const VectorPlan& plan,
                                                   const unsigned char* text, std::size_t n,
                                                   bool& lead_seen) noexcept {
  std::size_t best = plan.count;
  std::size_t at = 0;
  if (n >= ByteVector32::kLanes + plan.max_length - 1) {
    BlockScan<ByteVector32> wide(plan, text, n, best);
    if (scan_in_place(wide, plan, text, n, at)) return 0;
    lead_seen = wide.lead_seen();
    best = wide.best();
  }
  BlockScan<ByteVector16Vex> narrow(plan, text, n, best);
  if (scan_in_place(narrow, plan, text, n, at)) return 0;

  // A read from position o takes the sixteen bytes from min(o, n - 16),
  // inside the message, and moves them down by what that is short of o,
  // zeros coming in: no branch on where the message ends. A message under
  // sixteen bytes is first gathered into a register.
  const auto slide = [](std::size_t by) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSlide + by));
  };
  if (n >= 16) {
    const std::size_t last = n - 16;
    const auto padded = [text, last, &slide](std::size_t o) noexcept -> ByteVector16Vex {
      const std::size_t from = o < last ? o : last;
      return {_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from)),
                               slide(o - from))};
    };
    for (std::size_t origin = at; origin < n; origin += ByteVector16Vex::kLanes) {
      if (narrow.block(origin, padded)) return 0;
    }
  } else {
    const __m128i all = gather_short(text, n);
    const auto padded = [all, &slide](std::size_t o) noexcept -> ByteVector16Vex {
      return {_mm_shuffle_epi8(all, slide(o))};
    };
    if (n != 0 && narrow.block(0, padded)) return 0;
  }
  lead_seen = lead_seen || narrow.lead_seen();
  return narrow.best();
}

// Messages up to this long are copied into a buffer with zeros after them,
// where every block of thirty-two positions reads in place: one simple loop
// instead of the three phases run_avx2 needs to stay inside the message.
// For speed alone: run_avx2 on the message itself gives the same answer.
constexpr std::size_t kPaddedMax = 256;
// Reads run up to 31 + 2 * (kVectorWordMax - 1) bytes past the last
// starting position, which is below the message's end.
constexpr std::size_t kPadding = 96;

// Scans the message of n <= kPaddedMax bytes at `text`, which kPadding zero
// bytes follow.
[[gnu::always_inline]] inline std::size_t scan_padded(const VectorPlan& plan,
                                                      const unsigned char* text, std::size_t n,
                                                      bool& lead_seen) noexcept {
  BlockScan<ByteVector32> scan(plan, text, n, plan.count);
  const auto in_place = [text](std::size_t o) noexcept { return ByteVector32::load(text + o); };
  for (std::size_t origin = 0; origin < n; origin += ByteVector32::kLanes) {
    if (scan.block(origin, in_place)) return 0;
  }
  lead_seen = scan.lead_seen();
  return scan.best();
}

[[gnu::always_inline]] inline void put_padding(unsigned char* end) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  for (std::size_t k = 0; k < kPadding; k += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end + k), zero);
}

[[gnu::always_inline]] inline std::size_t run_padded_avx2(const VectorPlan& plan,
                                                          const unsigned char* text, std::size_t n,
                                                          bool& lead_seen) noexcept {
  alignas(32) unsigned char padded[kPaddedMax + kPadding];
  std::memcpy(padded, text, n);
  put_padding(padded + n);
  return scan_padded(plan, padded, n, lead_seen);
}

// What read_c_string learnt of a message.
struct CStringIntake {
  bool fits;         // at most kPaddedMax bytes; nothing else is set otherwise
  bool utf8;         // well-formed UTF-8
  std::size_t size;  // bytes before the NUL
};

// Room before the copy of a message: the first block read may begin up to
// 31 bytes before the message does, and its copy as far before `out`.
constexpr std::size_t kIntakeLead = 32;

// loadu(kLanesFrom + 32 - k) has the lanes from k on set, the others zero.
alignas(64) constexpr unsigned char kLanesFrom[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

__m256i lanes_from(unsigned k) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanesFrom + 32 - k));
}

// Reads a NUL-terminated message in aligned blocks of 32 bytes, copies each
// block to `out` at the offset where its bytes belong and checks the UTF-8
// of each, until the NUL or until the message is known to be longer than
// kPaddedMax. An aligned block never spans two pages, so no read reaches a
// page the message does not; the bytes read before the message's start and
// after its NUL are checked as zeros (and copied to kIntakeLead bytes before
// `out` and up to 32 past the NUL's place, which the padding then covers).
// The reads outside the message are why the sanitizers do not check this
// function. `out` has kIntakeLead bytes before it and kPaddedMax + 32 from it
// (a block that begins at most kPaddedMax bytes into the message is copied).
//
// The UTF-8 check is the validator's block test (common/utf8.h) with each
// block's three previous bytes carried over from the block before (zeros
// before the message); a sequence cut short by the end meets the NUL, which
// the test sees as the ASCII byte it is.
__attribute__((no_sanitize("address", "thread"))) CStringIntake read_c_string(
    const char* message, unsigned char* out) noexcept {
  const auto start = reinterpret_cast<std::uintptr_t>(message);
  const auto skip = static_cast<unsigned>(start & 31);
  const auto* block = reinterpret_cast<const __m256i*>(start - skip);
  unsigned char* to = out - skip;
  const __m256i zero = _mm256_setzero_si256();
  __m256i in_message = lanes_from(skip);  // lanes at or after the start
  std::uint32_t in_message_bits = ~std::uint32_t{0} << skip;
  __m256i previous = zero;
  __m256i errors = zero;
  for (std::size_t read = 0;; read += 32) {  // bytes read before this block
    const __m256i raw = _mm256_load_si256(block);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), raw);
    const auto nul =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(raw, zero))) &
        in_message_bits;
    __m256i bytes = _mm256_and_si256(raw, in_message);
    std::size_t size = 0;
    if (nul != 0) {
      const auto lane = static_cast<unsigned>(__builtin_ctz(nul));
      bytes = _mm256_andnot_si256(lanes_from(lane), bytes);  // zeros from the NUL on
      size = read + lane - skip;
    }
    const __m256i carried = _mm256_permute2x128_si256(previous, bytes, 0x21);
    errors = _mm256_or_si256(errors, common::utf8_detail::utf8_block_errors(
                                         bytes, _mm256_alignr_epi8(bytes, carried, 15),
                                         _mm256_alignr_epi8(bytes, carried, 14),
                                         _mm256_alignr_epi8(bytes, carried, 13)));
    if (nul != 0) {
      if (size > kPaddedMax) return {false, false, 0};
      return {true, _mm256_testz_si256(errors, errors) != 0, size};
    }
    previous = bytes;
    in_message = _mm256_cmpeq_epi8(zero, zero);
    in_message_bits = ~std::uint32_t{0};
    // No NUL among the message's first read + 32 - skip bytes.
    if (read + 32 - skip > kPaddedMax) return {false, false, 0};
    ++block;
    to += 32;
  }
}

// The block scan's answer `best` for the message, unless the message holds
// U+212A or U+0130 (its lead bytes were seen): what the block scan found
// stays found (the exceptions only add letters), but a word it missed may
// run through one of them, and the byte scan decides.
std::size_t after_exceptions(const CompiledRule& rule, std::string_view message, std::size_t best,
                             bool lead_seen) noexcept {
  if (best != 0 && lead_seen && has_ascii_lowering_exception(message))
    return scan_bytes(rule, message);
  return best;
}

}  // namespace

// Compiled for AVX2 like the scan it runs; reached only through the kernel
// pointer that compile_rule sets after cpu_has_avx2().
std::size_t scan_vector32_avx2(const CompiledRule& rule, std::string_view message) noexcept {
  bool lead_seen = false;
  const auto* const text = reinterpret_cast<const unsigned char*>(message.data());
  const std::size_t best = message.size() <= kPaddedMax
                               ? run_padded_avx2(rule.vector, text, message.size(), lead_seen)
                               : run_avx2(rule.vector, text, message.size(), lead_seen);
  return after_exceptions(rule, message, best, lead_seen);
}

std::size_t scan_c_string_vector32_avx2(const CompiledRule& rule, const char* message) noexcept {
  alignas(32) unsigned char buffer[kIntakeLead + kPaddedMax + kPadding];
  unsigned char* const text = buffer + kIntakeLead;
  const CStringIntake intake = read_c_string(message, text);
  if (!intake.fits) return scan_c_string(rule, message);
  const std::size_t n = intake.size;
  put_padding(text + n);
  if (!intake.utf8) return kNotUtf8;
  bool lead_seen = false;
  const std::size_t best = scan_padded(rule.vector, text, n, lead_seen);
  return after_exceptions(rule, {reinterpret_cast<const char*>(text), n}, best, lead_seen);
}

}  // namespace quorvane::chat

#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace quorvane::chat {

bool cpu_has_avx2() noexcept { return common::cpu_supports_avx2(); }

}  // namespace quorvane::chat

#endif  // __x86_64__
