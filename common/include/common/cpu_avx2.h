// Whether this x86-64 CPU and its operating system run AVX2 code: the CPU
// has AVX2 (CPUID leaf 7) and the system saves the YMM registers on a
// context switch (OSXSAVE, and XCR0's SSE and AVX bits). The same test as
// GCC's __builtin_cpu_supports("avx2"), read straight from CPUID so that it
// needs no compiler runtime: zig's lacks the CPU model that builtin reads.
#pragma once

#if defined(__x86_64__)
#include <cpuid.h>

namespace common {

inline bool cpu_supports_avx2() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((ecx & kOsxsave) == 0 || (ecx & kAvx) == 0) return false;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  if ((xcr0_low & kSseAndAvxState) != kSseAndAvxState) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kAvx2 = 1u << 5;
  return (ebx & kAvx2) != 0;
}

}  // namespace common

#endif  // __x86_64__
