// The table of returned strings against a fake, thread-safe JNI environment:
// a repeat gives the string made first, every result holds its own text
// whatever collides in the table, the table stays bounded with far more
// distinct texts than slots, and threads racing to add the same texts keep
// one copy each. Run under the sanitizers in the debug and tsan presets.
#include "returned_string_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn_glue::ReturnedStringCache;

// A Java string of the fake JVM: the UTF-8 it was made from (or, for
// NewString, the UTF-16 units widened byte by byte, enough to compare).
struct FakeJavaString : _jstring {
  std::string text;
};

struct FakeJvm {
  std::mutex mutex;
  std::deque<FakeJavaString> strings;
  std::atomic<int> made{0};
  std::atomic<int> globals{0};
  std::atomic<int> local_refs{0};

  jstring make(std::string text) {
    made.fetch_add(1);
    const std::lock_guard<std::mutex> lock(mutex);
    strings.emplace_back();
    strings.back().text = std::move(text);
    return &strings.back();
  }
};
FakeJvm* jvm = nullptr;

JNINativeInterface_ fake_functions() {
  JNINativeInterface_ f;
  std::memset(&f, 0, sizeof f);
  f.NewStringUTF = [](JNIEnv*, const char* utf) -> jstring { return jvm->make(utf); };
  f.NewString = [](JNIEnv*, const jchar* chars, jsize len) -> jstring {
    std::string units;
    for (jsize i = 0; i < len; ++i) {
      units += '<';
      units += std::to_string(chars[i]);
      units += '>';
    }
    return jvm->make(units);
  };
  // A reference is the object itself here; the counts show what was asked.
  f.NewGlobalRef = [](JNIEnv*, jobject o) -> jobject {
    jvm->globals.fetch_add(1);
    return o;
  };
  f.DeleteGlobalRef = [](JNIEnv*, jobject) { jvm->globals.fetch_sub(1); };
  f.NewLocalRef = [](JNIEnv*, jobject o) -> jobject {
    jvm->local_refs.fetch_add(1);
    return o;
  };
  return f;
}

std::string text_of(jstring s) { return static_cast<FakeJavaString*>(s)->text; }

class ReturnedStrings : public testing::Test {
 protected:
  void SetUp() override { jvm = &state; }
  void TearDown() override { jvm = nullptr; }
  FakeJvm state;
  JNINativeInterface_ functions = fake_functions();
  JNIEnv env{&functions};
};

// A new table for each test (also when the tests are repeated). Entries are
// never freed (the glue's tables live as long as the process), so the tables
// stay reachable, as the glue's do, rather than leak.
ReturnedStringCache& new_table() {
  static auto* const tables = new std::vector<std::unique_ptr<ReturnedStringCache>>();
  tables->push_back(std::make_unique<ReturnedStringCache>());
  return *tables->back();
}

TEST_F(ReturnedStrings, ARepeatGivesTheStringMadeFirst) {
  ReturnedStringCache& cache = new_table();
  const std::string max_length(ReturnedStringCache::kMaxBytes, 'm');
  struct Case {
    std::string text;
    bool kept;
  };
  const Case cases[] = {
      {"", true},
      {"vorn:cable", true},
      {"1234567", true},
      {"12345678", true},
      {"123456789", true},
      {"vorn:m\xC3\xA1quina", true},
      {"vorn:\xF0\x9F\x93\x8A", true},  // made with NewString
      {max_length, true},
      {max_length + "x", false},  // longer than any entry: made every time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int made_before = state.made.load();
    // Each call gets its own copy of the text, as from the library.
    std::string first_copy = c.text, second_copy = c.text;
    const jstring first = cache.string_for(&env, first_copy.c_str());
    const jstring second = cache.string_for(&env, second_copy.c_str());
    EXPECT_EQ(state.made.load() - made_before, c.kept ? 1 : 2);
    EXPECT_EQ(first == second, c.kept);
    EXPECT_EQ(text_of(first), text_of(second));
  }
  EXPECT_EQ(text_of(cache.string_for(&env, "vorn:m\xC3\xA1quina")), "vorn:m\xC3\xA1quina");
  EXPECT_EQ(text_of(cache.string_for(&env, "vorn:\xF0\x9F\x93\x8A")),
            "<118><111><114><110><58><55357><56522>");
  EXPECT_EQ(static_cast<size_t>(state.globals.load()), cache.size());
}

std::vector<std::string> distinct_texts(size_t n) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < n; ++i) texts.push_back("vorn:block_" + std::to_string(i));
  return texts;
}

TEST_F(ReturnedStrings, ManyMoreDistinctTextsThanSlotsStayCorrectAndBounded) {
  ReturnedStringCache& cache = new_table();
  const std::vector<std::string> texts = distinct_texts(4 * ReturnedStringCache::kSlots);
  for (int round = 0; round < 2; ++round) {
    for (const std::string& t : texts) ASSERT_EQ(text_of(cache.string_for(&env, t.c_str())), t);
  }
  EXPECT_LE(cache.size(), ReturnedStringCache::kSlots);
  EXPECT_GE(cache.size(), ReturnedStringCache::kSlots / 2) << "the table barely fills";
  EXPECT_EQ(static_cast<size_t>(state.globals.load()), cache.size());
  // The second round made only what the table could not keep.
  EXPECT_EQ(static_cast<size_t>(state.made.load()), 2 * texts.size() - cache.size());
}

TEST_F(ReturnedStrings, ThreadsRacingOnTheSameTextsKeepOneCopyOfEach) {
  ReturnedStringCache& cache = new_table();
  const std::vector<std::string> texts = distinct_texts(3 * ReturnedStringCache::kSlots);
  constexpr int kThreads = 4;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      JNIEnv thread_env{&functions};
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
          // Each thread walks the texts from its own starting point.
          const std::string& text = texts[(i + static_cast<size_t>(t) * 397) % texts.size()];
          if (text_of(cache.string_for(&thread_env, text.c_str())) != text) wrong.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(cache.size(), ReturnedStringCache::kSlots);
  // A reference whose entry lost the race was deleted again.
  EXPECT_EQ(static_cast<size_t>(state.globals.load()), cache.size());
  // Every kept text once: a thread that finds its text then hits, so each
  // kept text made at most kThreads strings before the table held it.
  size_t kept = 0;
  const int made_before = state.made.load();
  for (const std::string& t : texts) {
    const jstring a = cache.string_for(&env, t.c_str());
    if (a == cache.string_for(&env, t.c_str())) ++kept;
  }
  EXPECT_EQ(kept, cache.size());
  EXPECT_EQ(static_cast<size_t>(state.made.load() - made_before), 2 * (texts.size() - kept));
}

}  // namespace
