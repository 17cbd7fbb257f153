// Keeping a helper thread off the CPU of the thread it works beside.
//
// A load's reading thread and its building thread hand batches to each
// other. Woken on the reader's CPU, the builder is often left there by the
// scheduler, and the two then share one CPU while another idles: a load
// measured twice as slow as it needs to be. The builder is a thread of our
// own, so it may be told where to run: anywhere the process may run except
// the reader's CPU. The reader, the caller's thread, is never moved.
//
// Linux reads and sets the threads' own masks (cpu_apart.cpp). Windows has
// no call that reads a thread's mask, so the reader's CPUs are the
// process's (cpu_apart_windows.cpp). macOS lets no program choose CPUs: the
// helper runs wherever the scheduler puts it (cpu_apart_other.cpp).
//
// For speed alone: no rule of the store depends on where the helper runs,
// or on there being a helper at all.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <cstdint>

namespace vellicor {

class CpuApart {
 public:
  // Reads the CPUs the calling thread (the reader) may run on.
  CpuApart() noexcept;

  // Whether a second thread can run beside the reader at all: false when
  // the reader may use a single CPU, where a helper would only take turns
  // with it.
  bool room_for_helper() const noexcept { return allowed_count_ >= 2; }

  // Called by the reader now and then: records the CPU it is on.
  void note_reader_cpu() noexcept;

  // Called by the helper now and then: when the reader is on another CPU
  // than last time, narrows the helper's CPUs to all allowed but that one.
  // A failure to do so leaves the helper where it is.
  void keep_helper_apart() noexcept;

 private:
#if defined(__linux__)
  cpu_set_t allowed_;
#elif defined(_WIN32)
  std::uint64_t allowed_ = 0;  // the process's affinity mask
#endif
  int allowed_count_ = 0;
  // Unused where the system lets no program choose CPUs.
  [[maybe_unused]] std::atomic<int> reader_cpu_{-1};
  [[maybe_unused]] int avoided_cpu_ = -1;  // the helper's own: the CPU its mask leaves out
};

}  // namespace vellicor
