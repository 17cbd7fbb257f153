// nativeSumSaturating driven through a JNIEnv whose function table the test
// owns: the array lives in a std::vector and Java exceptions are a flag.
#ifdef VELLICOR_JNI_BUNDLED_HEADER
#include "jni_types.h"
#else
#include <jni.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "vellicor_library.h"
#include "vellicor_jni_names.h"

namespace {

using SumFn = jint(JNICALL*)(JNIEnv*, jclass, jintArray);

constexpr jint kMax = std::numeric_limits<jint>::max();
constexpr jint kMin = std::numeric_limits<jint>::min();

// What the fake JVM holds and what it saw.
struct Region {
  jsize start, length;
  friend bool operator==(const Region&, const Region&) = default;
};
struct FakeJvm {
  std::vector<jint> array;
  jsize fail_at = -1;  // GetIntArrayRegion throws when it reaches this element
  bool pending = false;
  int length_calls = 0;
  int check_calls = 0;
  std::vector<Region> regions;  // every GetIntArrayRegion, in call order
};
FakeJvm* jvm = nullptr;

jsize JNICALL fake_length(JNIEnv*, jarray) {
  ++jvm->length_calls;
  return static_cast<jsize>(jvm->array.size());
}

void JNICALL fake_region(JNIEnv*, jintArray, jsize start, jsize length, jint* out) {
  jvm->regions.push_back({start, length});
  for (jsize i = 0; i < length; ++i) {
    if (start + i == jvm->fail_at) {
      jvm->pending = true;  // as ArrayIndexOutOfBoundsException would
      return;
    }
    out[i] = jvm->array[static_cast<size_t>(start + i)];
  }
}

jboolean JNICALL fake_check(JNIEnv*) {
  ++jvm->check_calls;
  return jvm->pending ? JNI_TRUE : JNI_FALSE;
}

class JniSum : public ::testing::Test {
 protected:
  void SetUp() override {
    jvm = &state;
    table.GetArrayLength = fake_length;
    table.GetIntArrayRegion = fake_region;
    table.ExceptionCheck = fake_check;
    env.functions = &table;
    engine_sum =
        library_function<SumFn>(VELLICOR_JNI_STRINGIFY(VELLICOR_JNI_ENGINE_SUM_SATURATING));
    bridge_sum =
        library_function<SumFn>(VELLICOR_JNI_STRINGIFY(VELLICOR_JNI_BRIDGE_SUM_SATURATING));
    ASSERT_NE(engine_sum, nullptr);
    ASSERT_NE(bridge_sum, nullptr);
  }
  void TearDown() override { jvm = nullptr; }

  // Any non-null reference will do: the fake table never dereferences it.
  jintArray array() { return reinterpret_cast<jintArray>(&state); }

  jint sum(std::vector<jint> values) {
    state.array = std::move(values);
    return engine_sum(&env, nullptr, array());
  }

  FakeJvm state;
  JNINativeInterface_ table{};
  JNIEnv env{};
  SumFn engine_sum = nullptr;
  SumFn bridge_sum = nullptr;
};

TEST_F(JniSum, BothClassesShareOneFunction) {
  EXPECT_EQ(reinterpret_cast<void*>(engine_sum), reinterpret_cast<void*>(bridge_sum));
  state.array = {kMax, 1, -1};
  EXPECT_EQ(kMax - 1, bridge_sum(&env, nullptr, array()));
}

TEST_F(JniSum, CopiesASmallArrayOnceAndSums) {
  EXPECT_EQ(kMax - 1, sum({kMax, 1, -1}));
  EXPECT_EQ(1, state.length_calls);
  EXPECT_EQ((std::vector<Region>{{0, 3}}), state.regions);
  EXPECT_EQ(1, state.check_calls);
  EXPECT_EQ(kMin + 5, sum({kMin, -1, 5}));
  EXPECT_EQ(6, sum({1, 2, 3}));
}

TEST_F(JniSum, NullArrayMakesNoJniCall) {
  EXPECT_EQ(0, engine_sum(&env, nullptr, nullptr));
  EXPECT_EQ(0, engine_sum(nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, state.length_calls + state.regions.size() + state.check_calls);
}

TEST_F(JniSum, EmptyArrayStopsAfterTheLength) {
  EXPECT_EQ(0, sum({}));
  EXPECT_EQ(1, state.length_calls);
  EXPECT_TRUE(state.regions.empty());
}

// The definition, one addition at a time, for comparison.
jint reference_sum(const std::vector<jint>& values) {
  int64_t sum = 0;
  for (const jint v : values) sum = std::clamp<int64_t>(sum + v, kMin, kMax);
  return static_cast<jint>(sum);
}

// Arrays longer than a piece are read in pieces of one fixed size (the last
// one shorter), front to back, each right after the one before, with one
// exception check each: the native memory a call needs does not grow with
// the array. The sum runs on across the pieces, saturation included.
TEST_F(JniSum, LongArraysAreReadInPiecesOfOneSize) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<jint> values(kMin, kMax);
  jsize piece = 0;
  for (const size_t length : {size_t{20000}, size_t{100001}, size_t{1} << 20}) {
    SCOPED_TRACE(length);
    std::vector<jint> array(length);
    for (jint& v : array) v = values(rng);
    // Saturated in the middle, so that a piece starting from 0 would differ.
    for (size_t i = length / 2; i < length / 2 + 16; ++i) array[i] = kMax;
    const jint expected = reference_sum(array);
    state.regions.clear();
    state.check_calls = 0;
    EXPECT_EQ(expected, sum(array));
    ASSERT_GE(state.regions.size(), 2u) << "read in one piece";
    if (piece == 0) piece = state.regions[0].length;
    jsize next = 0;
    for (size_t i = 0; i < state.regions.size(); ++i) {
      const Region r = state.regions[i];
      EXPECT_EQ(r.start, next);
      if (i + 1 < state.regions.size()) {
        EXPECT_EQ(r.length, piece) << "piece " << i;
      }
      EXPECT_LE(r.length, piece);
      EXPECT_GT(r.length, 0);
      next = r.start + r.length;
    }
    EXPECT_EQ(static_cast<size_t>(next), length);
    EXPECT_EQ(static_cast<size_t>(state.check_calls), state.regions.size());
  }
}

TEST_F(JniSum, PendingExceptionGivesZeroAndStaysPending) {
  // Thrown before anything was copied, and part-way with a nonzero prefix.
  for (const jsize fail_at : {0, 2}) {
    state.fail_at = fail_at;
    state.pending = false;
    EXPECT_EQ(0, sum({7, 8, 9, 10})) << "failing at " << fail_at;
    EXPECT_TRUE(state.pending) << "the exception must reach the Java caller";
  }
}

// An exception in a later piece: 0, still pending, and nothing read after it.
TEST_F(JniSum, ExceptionInALaterPieceStopsTheReading) {
  state.fail_at = 70000;
  EXPECT_EQ(0, sum(std::vector<jint>(200000, 1)));
  EXPECT_TRUE(state.pending);
  ASSERT_FALSE(state.regions.empty());
  const Region last = state.regions.back();
  EXPECT_TRUE(last.start <= 70000 && 70000 < last.start + last.length)
      << "read on after the exception";
}

TEST_F(JniSum, UnusableEnvironmentGivesZero) {
  state.array = {1, 2, 3};
  EXPECT_EQ(0, engine_sum(nullptr, nullptr, array()));

  JNIEnv no_table{};
  EXPECT_EQ(0, engine_sum(&no_table, nullptr, array()));

  // A table lacking any one of the three functions: nothing is called,
  // since the call could not be completed anyway.
  for (int missing = 0; missing < 3; ++missing) {
    JNINativeInterface_ partial = table;
    if (missing == 0) partial.GetArrayLength = nullptr;
    if (missing == 1) partial.GetIntArrayRegion = nullptr;
    if (missing == 2) partial.ExceptionCheck = nullptr;
    JNIEnv partial_env{};
    partial_env.functions = &partial;
    EXPECT_EQ(0, engine_sum(&partial_env, nullptr, array())) << "missing function " << missing;
  }
  EXPECT_EQ(0u, state.length_calls + state.regions.size() + state.check_calls);
}

}  // namespace
