// Linux: the threads' own CPU masks (sched_getaffinity, sched_setaffinity).
#include "vellicor/cpu_apart.h"

#if defined(__linux__)

namespace vellicor {

CpuApart::CpuApart() noexcept {
  CPU_ZERO(&allowed_);
  if (sched_getaffinity(0, sizeof allowed_, &allowed_) == 0) allowed_count_ = CPU_COUNT(&allowed_);
}

void CpuApart::note_reader_cpu() noexcept {
  const int cpu = sched_getcpu();
  if (cpu >= 0) reader_cpu_.store(cpu, std::memory_order_relaxed);
}

void CpuApart::keep_helper_apart() noexcept {
  const int cpu = reader_cpu_.load(std::memory_order_relaxed);
  if (cpu < 0 || cpu >= CPU_SETSIZE || cpu == avoided_cpu_ || !room_for_helper()) return;
  cpu_set_t mask = allowed_;
  CPU_CLR(cpu, &mask);
  if (CPU_COUNT(&mask) == 0) return;
  // Pid 0 is the calling thread: the mask is the helper's alone.
  if (sched_setaffinity(0, sizeof mask, &mask) == 0) avoided_cpu_ = cpu;
}

}  // namespace vellicor

#endif  // __linux__
