// Interned texts: one number per distinct text, stable, from any thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vellicor/string_interner.h"

namespace vellicor {
namespace {

TEST(StringInterner, OneNumberPerTextAcrossChunks) {
  StringInterner texts(11);
  EXPECT_EQ(texts.find("world"), StringInterner::kAbsent);
  const std::uint32_t empty = texts.intern("");
  const std::uint32_t world = texts.intern("world");
  EXPECT_NE(empty, world);
  EXPECT_EQ(texts.intern("world"), world);
  EXPECT_EQ(texts.find("world"), world);
  EXPECT_EQ(texts.find("World"), StringInterner::kAbsent);  // byte for byte
  EXPECT_EQ(texts.text(empty), "");
  // Thousands of texts: numbers run through several chunks, and texts seen
  // early keep their place while later chunks are made.
  const std::string_view first = texts.text(world);
  std::vector<std::uint32_t> numbers;
  for (int i = 0; i < 5000; ++i) numbers.push_back(texts.intern("id:" + std::to_string(i)));
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(texts.text(numbers[i]), "id:" + std::to_string(i));
    EXPECT_EQ(texts.find("id:" + std::to_string(i)), numbers[i]);
  }
  EXPECT_EQ(texts.text(world).data(), first.data());
}

// Threads interning the same texts at once agree on every number.
TEST(StringInterner, ConcurrentInternsAgree) {
  StringInterner texts(3);
  constexpr int kThreads = 4, kTexts = 2000;
  std::vector<std::vector<std::uint32_t>> seen(kThreads, std::vector<std::uint32_t>(kTexts));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kTexts; ++k) {
        const int i = (k * 7 + t * 131) % kTexts;  // each thread in its own order
        seen[t][i] = texts.intern("machine_" + std::to_string(i));
        EXPECT_EQ(texts.text(seen[t][i]), "machine_" + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
}

}  // namespace
}  // namespace vellicor
