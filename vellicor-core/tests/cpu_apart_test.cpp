// Keeping the load's helper thread off the reading thread's CPU.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vellicor/cpu_apart.h"

namespace vellicor {
namespace {

std::vector<int> cpus_of(const cpu_set_t& set) {
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

std::vector<int> own_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return cpus_of(set);
}

bool pin_to(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::vector<int> without(std::vector<int> cpus, int cpu) {
  std::erase(cpus, cpu);
  return cpus;
}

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
  const std::vector<int> allowed = own_cpus();
  std::thread([&] {
    ASSERT_TRUE(pin_to(allowed.front()));
    EXPECT_FALSE(CpuApart().room_for_helper());
  }).join();
}

}  // namespace
}  // namespace vellicor
