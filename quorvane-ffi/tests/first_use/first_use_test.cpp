// First uses of the library's singletons, each raced by many threads in a
// process that has never loaded the library (a forked child loads it), so the
// race really is the library's first use whatever the test runner does. This
// program never loads the library itself: the children must not inherit it.
#include <gtest/gtest.h>
#include <test_support/fresh_process.h>
#include <test_support/race.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "quorvane_ffi.h"

namespace {

using test_support::race;

TEST(FirstUse, ManyThreadsInspectChatForTheFirstTimeAtOnce) {
  run_in_fresh_process(QUORVANE_FFI_PATH, [](const FreshLibrary& lib) {
    const auto inspect =
        lib.get<decltype(&quorvane_chat_filter_inspect)>("quorvane_chat_filter_inspect");
    const auto free_string = lib.get<decltype(&quorvane_free_string)>("quorvane_free_string");
    const char* messages[] = {"nada que ver", "XRAY y dupe", "\u212AILLAURA", "compro hacks",
                              "bad\xFF"};
    const char* expected[] = {nullptr, "dupe", "killaura", "hacks", nullptr};
    std::atomic<int> wrong{0};
    race(16, [&](int t) {
      for (int i = 0; i < 200; ++i) {
        const int k = (t + i) % 5;
        char* word = inspect(messages[k]);
        const bool right = expected[k] == nullptr
                               ? word == nullptr
                               : word != nullptr && std::strcmp(word, expected[k]) == 0;
        if (!right) wrong.fetch_add(1);
        free_string(word);
      }
    });
    FRESH_CHECK(wrong.load() == 0);
  });
}

// A second guard built by a losing racer would restart the count and show as
// extra Allow verdicts.
TEST(FirstUse, ManyThreadsCountOnePositionForTheFirstTimeAtOnce) {
  run_in_fresh_process(QUORVANE_FFI_PATH, [](const FreshLibrary& lib) {
    const auto evaluate = lib.get<decltype(&quorvane_evaluate_clock)>("quorvane_evaluate_clock");
    constexpr int kThreads = 8;
    constexpr int kEvents = 200;
    std::array<std::atomic<int>, 4> tally{};
    race(kThreads, [&](int) {
      for (int i = 0; i < kEvents; ++i)
        tally[std::min<int>(evaluate(INT32_MAX, INT32_MIN, 0, 1, 0), 3)]++;
    });
    FRESH_CHECK(tally[0].load() == 39);
    FRESH_CHECK(tally[1].load() == 2);
    FRESH_CHECK(tally[2].load() == kThreads * kEvents - 41);
    FRESH_CHECK(tally[3].load() == 0);
  });
}

}  // namespace
