// Systems that let no program choose its threads' CPUs (macOS): the helper
// is used when more than one CPU is active, and runs wherever the scheduler
// puts it.
#include "vellicor/cpu_apart.h"

#if !defined(__linux__) && !defined(_WIN32)
#include "common/usable_cpus.h"

namespace vellicor {

CpuApart::CpuApart() noexcept : allowed_count_(static_cast<int>(common::usable_cpu_count())) {}

void CpuApart::note_reader_cpu() noexcept {}

void CpuApart::keep_helper_apart() noexcept {}

}  // namespace vellicor

#endif
