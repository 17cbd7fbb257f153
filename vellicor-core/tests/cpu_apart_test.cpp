// Keeping the load's helper thread off the reading thread's CPU.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "common/windows_api.h"
#elif defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "vellicor/cpu_apart.h"

namespace vellicor {
namespace {

#if defined(__linux__)
std::vector<int> own_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

bool pin_to(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Leaves the reader a single CPU: CpuApart reads the thread's own mask.
void run_on_one_cpu(int cpu, void (*check)()) {
  std::thread([&] {
    ASSERT_TRUE(pin_to(cpu));
    check();
  }).join();
}
#elif defined(_WIN32)
std::vector<int> cpus_of(std::uint64_t mask) {
  std::vector<int> cpus;
  for (int cpu = 0; cpu < 64; ++cpu) {
    if ((mask >> cpu) & 1) cpus.push_back(cpu);
  }
  return cpus;
}

std::uint64_t process_mask() {
  DWORD_PTR process = 0, system = 0;
  EXPECT_NE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system), 0);
  return process;
}

// Windows reads no thread's mask: setting one returns the previous, which
// is put back at once.
std::vector<int> own_cpus() {
  const HANDLE self = GetCurrentThread();
  const DWORD_PTR previous = SetThreadAffinityMask(self, static_cast<DWORD_PTR>(process_mask()));
  EXPECT_NE(previous, 0u);
  SetThreadAffinityMask(self, previous);
  return cpus_of(previous);
}

bool pin_to(int cpu) { return SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << cpu) != 0; }

// Leaves the process a single CPU: CpuApart reads the process's mask.
void run_on_one_cpu(int cpu, void (*check)()) {
  const std::uint64_t before = process_mask();
  ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR{1} << cpu), 0);
  check();
  ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(before)), 0);
}
#endif

std::vector<int> without(std::vector<int> cpus, int cpu) {
  std::erase(cpus, cpu);
  return cpus;
}

#if defined(__linux__) || defined(_WIN32)
// The helper's CPUs are the reader's allowed ones minus the CPU the reader
// last reported, and follow the reader when it moves.
TEST(CpuApart, HelperAvoidsTheReadersCurrentCpu) {
  const std::vector<int> allowed = own_cpus();
  if (allowed.size() < 2) GTEST_SKIP() << "needs two CPUs";
  CpuApart apart;  // made on a thread that may use every allowed CPU
  ASSERT_TRUE(apart.room_for_helper());
  const int reader_cpus[] = {allowed.front(), allowed.back()};
  std::vector<int> helper_cpus[2];
  std::atomic<int> noted{0}, checked{0};
  std::thread helper([&] {
    for (int step = 1; step <= 2; ++step) {
      while (noted.load() < step) std::this_thread::yield();
      apart.keep_helper_apart();
      helper_cpus[step - 1] = own_cpus();
      checked.store(step);
    }
  });
  std::thread reader([&] {
    for (int step = 1; step <= 2; ++step) {
      if (!pin_to(reader_cpus[step - 1])) ADD_FAILURE() << "cannot pin";
      apart.note_reader_cpu();
      noted.store(step);
      while (checked.load() < step) std::this_thread::yield();
    }
  });
  reader.join();
  helper.join();
  EXPECT_EQ(helper_cpus[0], without(allowed, reader_cpus[0]));
  EXPECT_EQ(helper_cpus[1], without(allowed, reader_cpus[1]));
}

TEST(CpuApart, NoRoomForAHelperOnOneCpu) {
  run_on_one_cpu(own_cpus().front(), [] { EXPECT_FALSE(CpuApart().room_for_helper()); });
}

#endif  // __linux__ || _WIN32

}  // namespace
}  // namespace vellicor
