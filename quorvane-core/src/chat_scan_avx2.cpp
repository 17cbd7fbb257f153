// The block scan over thirty-two-byte AVX2 vectors, for x86-64 CPUs that have
// them. Only the functions between the target pragmas use AVX2, and all of
// them are local to this file, so no AVX2 code can stand in for a function
// that other files share; the engine calls in only after cpu_has_avx2().
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "chat_compiled_rule.h"
#include "chat_scans.h"

#pragma GCC push_options
#pragma GCC target("avx2")
// Values of ByteVector32 pass between functions of this file only, all
// compiled for AVX2, so the calling convention for them is never in doubt.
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
  static ByteVector32 splat(std::uint8_t b) noexcept { return {_mm256_set1_epi8(static_cast<char>(b))}; }
  static ByteVector32 zero() noexcept { return {_mm256_setzero_si256()}; }
  ByteVector32 operator|(ByteVector32 b) const noexcept { return {_mm256_or_si256(v, b.v)}; }
  ByteVector32 operator&(ByteVector32 b) const noexcept { return {_mm256_and_si256(v, b.v)}; }
  static ByteVector32 equal(ByteVector32 a, ByteVector32 b) noexcept { return {_mm256_cmpeq_epi8(a.v, b.v)}; }
  static std::uint32_t lane_bits(ByteVector32 mask) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask.v));
  }
};

std::size_t run_avx2(const VectorPlan& plan, const unsigned char* text, std::size_t n, bool* lead_seen) noexcept {
  return BlockScan<ByteVector32>::run(plan, text, n, lead_seen);
}

}  // namespace
}  // namespace quorvane::chat

#pragma GCC diagnostic pop
#pragma GCC pop_options

namespace quorvane::chat {

std::size_t scan_vector32_avx2(const CompiledRule& rule, std::string_view message) noexcept {
  bool lead_seen = false;
  const std::size_t best =
      run_avx2(rule.vector, reinterpret_cast<const unsigned char*>(message.data()), message.size(), &lead_seen);
  if (best != 0 && lead_seen && has_ascii_lowering_exception(message)) return scan_bytes(rule, message);
  return best;
}

bool cpu_has_avx2() noexcept {
  __builtin_cpu_init();  // may run before the constructor that fills in the CPU model
  return __builtin_cpu_supports("avx2");
}

}  // namespace quorvane::chat

#endif  // __x86_64__
