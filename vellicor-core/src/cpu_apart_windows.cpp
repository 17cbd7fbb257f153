// Windows: the process's CPU mask (GetProcessAffinityMask), the reader's
// processor number (GetCurrentProcessorNumber) and the helper's own mask
// (SetThreadAffinityMask). Up to 64 CPUs: one processor group, which is
// where a thread of a process that never asked for more runs.
#include "vellicor/cpu_apart.h"

#if defined(_WIN32)
#include "common/windows_api.h"

#include <bit>

namespace vellicor {

CpuApart::CpuApart() noexcept {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0) {
    allowed_ = process_mask;
    allowed_count_ = std::popcount(allowed_);
  }
}

void CpuApart::note_reader_cpu() noexcept {
  reader_cpu_.store(static_cast<int>(GetCurrentProcessorNumber()), std::memory_order_relaxed);
}

void CpuApart::keep_helper_apart() noexcept {
  const int cpu = reader_cpu_.load(std::memory_order_relaxed);
  if (cpu < 0 || cpu >= 64 || cpu == avoided_cpu_ || !room_for_helper()) return;
  const std::uint64_t mask = allowed_ & ~(std::uint64_t{1} << cpu);
  if (mask == 0) return;
  if (SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask)) != 0) {
    avoided_cpu_ = cpu;
  }
}

}  // namespace vellicor

#endif  // _WIN32
