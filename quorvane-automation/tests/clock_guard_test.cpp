#include "quorvane/clock_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

constexpr ClockGuardConfig kServerConfig{40, 180, 2};
constexpr auto A = ClockAction::Allow;
constexpr auto W = ClockAction::Warn;
constexpr auto H = ClockAction::Halt;

// The verdicts a guard with `config` gives to `events` counted events at one
// position: Allow while below both thresholds, then strike_limit Warns, then
// Halt.
std::vector<ClockAction> expected_verdicts(ClockGuardConfig config, int events) {
  std::vector<ClockAction> verdicts;
  const std::uint64_t leave_allow = std::min(config.first_threshold, config.second_threshold);
  std::uint64_t strikes = 0;
  for (std::uint64_t n = 1; n <= static_cast<std::uint64_t>(events); ++n) {
    if (n < leave_allow) {
      verdicts.push_back(A);
    } else if (strikes < config.strike_limit) {
      ++strikes;
      verdicts.push_back(W);
    } else {
      verdicts.push_back(H);
    }
  }
  return verdicts;
}

std::vector<ClockAction> run_counted(RedstoneClockGuard& guard, BlockPos p, int events) {
  std::vector<ClockAction> verdicts;
  for (int i = 0; i < events; ++i)
    verdicts.push_back(guard.evaluate_clock(p.x, p.y, p.z, true, false));
  return verdicts;
}

TEST(RedstoneClockGuard, ServerSettingsGive39Allow2WarnThenHalt) {
  RedstoneClockGuard guard(kServerConfig);
  const auto verdicts = run_counted(guard, {10, 64, -20}, 100);
  for (int i = 0; i < 39; ++i) EXPECT_EQ(verdicts[i], A) << "event " << i + 1;
  EXPECT_EQ(verdicts[39], W);
  EXPECT_EQ(verdicts[40], W);
  for (int i = 41; i < 100; ++i) EXPECT_EQ(verdicts[i], H) << "event " << i + 1;
}

TEST(RedstoneClockGuard, ThresholdsAndStrikeLimitsTable) {
  struct Case {
    ClockGuardConfig config;
    int events;
    std::vector<ClockAction> head;  // the first verdicts, spelled out
  };
  const Case cases[] = {
      // The lower threshold decides, whichever field holds it.
      {{100, 5, 2}, 10, {A, A, A, A, W, W, H, H, H, H}},
      {{5, 100, 2}, 10, {A, A, A, A, W, W, H, H, H, H}},
      // No strikes: straight from Allow to Halt.
      {{40, 180, 0}, 45, {}},
      {{3, 3, 0}, 5, {A, A, H, H, H}},
      // A threshold of 1 or 0 leaves Allow at the very first event.
      {{1, 180, 1}, 3, {W, H, H}},
      {{0, 0, 2}, 4, {W, W, H, H}},
      // The largest strike limit: Warn for as long as we look.
      {{2, 2, UINT32_MAX}, 6, {A, W, W, W, W, W}},
  };
  for (const Case& c : cases) {
    RedstoneClockGuard guard(c.config);
    const auto verdicts = run_counted(guard, {1, 2, 3}, c.events);
    EXPECT_EQ(verdicts, expected_verdicts(c.config, c.events))
        << c.config.first_threshold << "/" << c.config.second_threshold << "/"
        << c.config.strike_limit;
    for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(verdicts[i], c.head[i]) << i;
  }
  // Strike limit 0 never warns.
  RedstoneClockGuard no_strikes({40, 180, 0});
  const auto verdicts = run_counted(no_strikes, {0, 0, 0}, 45);
  EXPECT_EQ(verdicts[38], A);
  EXPECT_EQ(verdicts[39], H);
  EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), W), 0);
}

TEST(RedstoneClockGuard, UncountedEventsAnswerAllowAndChangeNothing) {
  RedstoneClockGuard guard(kServerConfig);
  const BlockPos p{10, 64, -20};
  const auto expected = expected_verdicts(kServerConfig, 50);
  for (int i = 0; i < 50; ++i) {
    // Before every counted event: not an activation, exempt, or both.
    EXPECT_EQ(guard.evaluate_clock(p.x, p.y, p.z, false, false), A);
    EXPECT_EQ(guard.evaluate_clock(p.x, p.y, p.z, true, true), A);
    EXPECT_EQ(guard.evaluate_clock(p.x, p.y, p.z, false, true), A);
    EXPECT_EQ(guard.evaluate_clock(p.x, p.y, p.z, true, false), expected[i]) << "event " << i + 1;
  }
  // Exempt events at a halted position still answer Allow.
  EXPECT_EQ(guard.evaluate_clock(p.x, p.y, p.z, true, true), A);
}

TEST(RedstoneClockGuard, PositionsDifferingInOneCoordinateAreSeparate) {
  RedstoneClockGuard guard(kServerConfig);
  const BlockPos base{1, 2, 3};
  ASSERT_EQ(run_counted(guard, base, 42).back(), H);
  const std::array<BlockPos, 8> others = {{
      {1, 2, 4},
      {1, 3, 3},
      {2, 2, 3},
      {-1, 2, 3},
      {1, -2, 3},
      {1, 2, -3},
      // The same three numbers in another order.
      {3, 2, 1},
      // The corner of the coordinate space, which the map reserves internally.
      {INT32_MIN, INT32_MIN, INT32_MIN},
  }};
  for (const BlockPos& p : others) {
    EXPECT_EQ(run_counted(guard, p, 45), expected_verdicts(kServerConfig, 45))
        << p.x << "," << p.y << "," << p.z;
  }
  EXPECT_EQ(guard.evaluate_clock(base.x, base.y, base.z, true, false), H);
  EXPECT_EQ(guard.evaluate_clock(INT32_MIN, INT32_MIN, INT32_MIN, true, false), H);
}

TEST(RedstoneClockGuard, ManyPositionsSurviveMapGrowth) {
  RedstoneClockGuard guard(kServerConfig);
  // 39 events at each of 20,000 positions: all Allow, and every count kept
  // through the map's many regrowths, so the next event at each warns.
  constexpr int kSide = 100;
  for (int round = 0; round < 39; ++round)
    for (int i = 0; i < kSide * 200; ++i)
      ASSERT_EQ(guard.evaluate_clock(i % kSide, 64, i / kSide - 100, true, false), A);
  for (int i = 0; i < kSide * 200; ++i)
    ASSERT_EQ(guard.evaluate_clock(i % kSide, 64, i / kSide - 100, true, false), W) << i;
}

TEST(RedstoneClockGuard, CountSaturatesInsteadOfWrapping) {
  std::uint32_t count = UINT32_MAX - 2;
  saturating_increment(count);
  EXPECT_EQ(count, UINT32_MAX - 1);
  saturating_increment(count);
  EXPECT_EQ(count, UINT32_MAX);
  saturating_increment(count);
  EXPECT_EQ(count, UINT32_MAX);
}

// Many threads hammer one position at once: whatever the interleaving, exactly
// 39 events are allowed, 2 warned and the rest halted.
TEST(RedstoneClockGuardConcurrency, OnePositionManyThreads) {
  RedstoneClockGuard guard(kServerConfig);
  constexpr int kThreads = 8;
  constexpr int kEventsPerThread = 500;
  std::array<std::atomic<int>, 3> tally{};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kEventsPerThread; ++i) {
        // Uncounted calls in between take no lock and must not disturb it.
        EXPECT_EQ(guard.evaluate_clock(7, 7, 7, true, true), A);
        tally[static_cast<int>(guard.evaluate_clock(7, 7, 7, true, false))].fetch_add(1);
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(tally[0].load(), 39);
  EXPECT_EQ(tally[1].load(), 2);
  EXPECT_EQ(tally[2].load(), kThreads * kEventsPerThread - 41);
}

// Two threads walk many positions in opposite orders, so inserts and map
// growth race with look-ups; every position ends with exactly its quota.
TEST(RedstoneClockGuardConcurrency, TwoThreadsManyPositions) {
  RedstoneClockGuard guard(kServerConfig);
  constexpr int kPositions = 3000;
  constexpr int kRounds = 25;  // per thread: 50 events per position in all
  std::array<std::array<int, 3>, 2> tally{};
  auto worker = [&](int id) {
    for (int r = 0; r < kRounds; ++r)
      for (int k = 0; k < kPositions; ++k) {
        const int i = id == 0 ? k : kPositions - 1 - k;
        ++tally[id][static_cast<int>(guard.evaluate_clock(i, -i, i * 7, true, false))];
      }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(tally[0][0] + tally[1][0], 39 * kPositions);
  EXPECT_EQ(tally[0][1] + tally[1][1], 2 * kPositions);
  EXPECT_EQ(tally[0][2] + tally[1][2], 9 * kPositions);
  for (int i = 0; i < kPositions; ++i)
    ASSERT_EQ(guard.evaluate_clock(i, -i, i * 7, true, false), H);
}

}  // namespace
}  // namespace quorvane
