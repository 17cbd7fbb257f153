// nativeSumSaturating driven through a JNIEnv whose function table the test
// owns: the array lives in a std::vector and Java exceptions are a flag.
#ifdef VELLICOR_JNI_BUNDLED_HEADER
#include "jni_types.h"
#else
#include <jni.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "vellicor_library.h"
#include "vellicor_jni_names.h"

namespace {

using SumFn = jint(JNICALL*)(JNIEnv*, jclass, jintArray);

constexpr jint kMax = std::numeric_limits<jint>::max();
constexpr jint kMin = std::numeric_limits<jint>::min();

// What the fake JVM holds and what it saw.
struct FakeJvm {
  std::vector<jint> array;
  jsize fail_after = -1;  // GetIntArrayRegion throws after copying this many
  bool pending = false;
  int length_calls = 0;
  int region_calls = 0;
  int check_calls = 0;
  jsize region_start = -1;
  jsize region_length = -1;
};
FakeJvm* jvm = nullptr;

jsize JNICALL fake_length(JNIEnv*, jarray) {
  ++jvm->length_calls;
  return static_cast<jsize>(jvm->array.size());
}

void JNICALL fake_region(JNIEnv*, jintArray, jsize start, jsize length, jint* out) {
  ++jvm->region_calls;
  jvm->region_start = start;
  jvm->region_length = length;
  for (jsize i = 0; i < length; ++i) {
    if (i == jvm->fail_after) {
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
    engine_sum = library_function<SumFn>(VELLICOR_JNI_STRINGIFY(VELLICOR_JNI_ENGINE_SUM_SATURATING));
    bridge_sum = library_function<SumFn>(VELLICOR_JNI_STRINGIFY(VELLICOR_JNI_BRIDGE_SUM_SATURATING));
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

TEST_F(JniSum, CopiesTheWholeArrayOnceAndSums) {
  EXPECT_EQ(kMax - 1, sum({kMax, 1, -1}));
  EXPECT_EQ(1, state.length_calls);
  EXPECT_EQ(1, state.region_calls);
  EXPECT_EQ(0, state.region_start);
  EXPECT_EQ(3, state.region_length);
  EXPECT_EQ(1, state.check_calls);
  EXPECT_EQ(kMin + 5, sum({kMin, -1, 5}));
  EXPECT_EQ(6, sum({1, 2, 3}));
}

TEST_F(JniSum, NullArrayMakesNoJniCall) {
  EXPECT_EQ(0, engine_sum(&env, nullptr, nullptr));
  EXPECT_EQ(0, engine_sum(nullptr, nullptr, nullptr));
  EXPECT_EQ(0, state.length_calls + state.region_calls + state.check_calls);
}

TEST_F(JniSum, EmptyArrayStopsAfterTheLength) {
  EXPECT_EQ(0, sum({}));
  EXPECT_EQ(1, state.length_calls);
  EXPECT_EQ(0, state.region_calls);
}

TEST_F(JniSum, PendingExceptionGivesZeroAndStaysPending) {
  // Thrown before anything was copied, and part-way with a nonzero prefix.
  for (const jsize fail_after : {0, 2}) {
    state.fail_after = fail_after;
    state.pending = false;
    EXPECT_EQ(0, sum({7, 8, 9, 10})) << "failing after " << fail_after;
    EXPECT_TRUE(state.pending) << "the exception must reach the Java caller";
  }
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
  EXPECT_EQ(0, state.length_calls + state.region_calls + state.check_calls);
}

}  // namespace
