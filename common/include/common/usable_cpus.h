// How many CPUs this process may run on: its affinity mask where the system
// has one (Linux, Windows), the active CPUs on macOS, which has none. Asked
// of the kernel directly: no file is read (unlike get_nprocs).
#pragma once

#include <cstddef>

#if defined(_WIN32)
#include "common/windows_api.h"

#include <bit>
#elif defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#else
#include <sched.h>
#endif

namespace common {

// At least 1.
inline std::size_t usable_cpu_count() noexcept {
  std::size_t cpus = 0;
#if defined(_WIN32)
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0) {
    cpus = static_cast<std::size_t>(std::popcount(static_cast<unsigned long long>(process_mask)));
  }
#elif defined(__APPLE__)
  int active = 0;
  size_t size = sizeof active;
  if (sysctlbyname("hw.activecpu", &active, &size, nullptr, 0) == 0 && active > 0) {
    cpus = static_cast<std::size_t>(active);
  }
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int counted = CPU_COUNT(&set);
    if (counted > 0) cpus = static_cast<std::size_t>(counted);
  }
#endif
  return cpus > 0 ? cpus : 1;
}

}  // namespace common
