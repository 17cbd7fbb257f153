// The JNI methods other than the sum, called through their exported names as
// the JVM calls them. None of them reads the environment or the class.
#ifdef VELLICOR_JNI_BUNDLED_HEADER
#include "jni_types.h"
#else
#include <jni.h>
#endif

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "vellicor_library.h"
#include "vellicor_jni_names.h"

namespace {

// Expands the name macro before VELLICOR_JNI_STRINGIFY sees it, so the lookup uses the exported
// symbol name rather than the macro's own spelling.
#define JNI_NAME(name) VELLICOR_JNI_STRINGIFY(name)

using AbiVersionFn = jint(JNICALL*)(JNIEnv*, jclass);
using MarketPriceFn = jdouble(JNICALL*)(JNIEnv*, jclass, jdouble, jdouble, jdouble, jdouble,
                                        jdouble, jdouble, jdouble, jdouble, jlong);
using BossAuraFn = jboolean(JNICALL*)(JNIEnv*, jclass, jdouble, jdouble, jdouble, jdouble, jdouble,
                                      jdouble, jdouble);
using EvaluateClockFn = jint(JNICALL*)(JNIEnv*, jclass, jint, jint, jint, jboolean, jboolean);

TEST(JniMethods, ConstantsAndAura) {
  const auto abi = library_function<AbiVersionFn>(JNI_NAME(VELLICOR_JNI_ENGINE_ABI_VERSION));
  const auto clock =
      library_function<EvaluateClockFn>(JNI_NAME(VELLICOR_JNI_BRIDGE_EVALUATE_CLOCK));
  const auto aura = library_function<BossAuraFn>(JNI_NAME(VELLICOR_JNI_BRIDGE_BOSS_AURA));
  // One assert covers all three lookups, so no pointer is called if any lookup failed.
  ASSERT_TRUE(abi && clock && aura);
  EXPECT_EQ(1, abi(nullptr, nullptr));
  EXPECT_EQ(0, clock(nullptr, nullptr, 1, 2, 3, JNI_TRUE, JNI_FALSE));
  // The aura is true at exactly 5 and false just below it, and a NaN last argument also gives
  // false, so the comparison is inclusive and NaN never passes.
  EXPECT_EQ(JNI_TRUE, aura(nullptr, nullptr, 0, 0, 0, 3, 4, 0, 5));
  EXPECT_EQ(JNI_FALSE, aura(nullptr, nullptr, 0, 0, 0, 3, 4, 0, 4.999));
  EXPECT_EQ(JNI_FALSE, aura(nullptr, nullptr, 0, 0, 0, 3, 4, 0, NAN));
}

// Results are compared as bit patterns through std::bit_cast, so each price must equal the double
// literal exactly, with no tolerance. The first call passes a negative volume in the last, jlong,
// position.
TEST(JniMethods, MarketPriceTakesTheVolumeLast) {
  const auto price = library_function<MarketPriceFn>(JNI_NAME(VELLICOR_JNI_ENGINE_MARKET_PRICE));
  ASSERT_NE(price, nullptr);
  // base, demand, supply, min, max, weight, cap, global, volume
  EXPECT_EQ(
      std::bit_cast<uint64_t>(127.58),
      std::bit_cast<uint64_t>(price(nullptr, nullptr, 100, 3, 0, 0.5, 2.0, 0.01, 1.5, 1.0, -5)));
  EXPECT_EQ(
      std::bit_cast<uint64_t>(13.63),
      std::bit_cast<uint64_t>(price(nullptr, nullptr, 12.34, 5, 20, 0.5, 2.0, 0.05, 2.0, 1.0, 3)));
}

}  // namespace
