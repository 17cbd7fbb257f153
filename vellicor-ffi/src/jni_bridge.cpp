// JNI native methods of VornNativeEngine and NativeEngineBridge.
//
// The JVM binds each method by its exported name (vellicor_jni_names.h, made
// from the configured Java packages) when the class first calls it: there is
// no JNI_OnLoad and nothing is registered at run time. No method keeps the
// environment, the class or the array after it returns, and none touches the
// library's singletons.
//
// The JDK's <jni.h> when the build found one, else the library's own
// declarations of the few JNI types and functions used here (jni.cmake).
#ifdef VELLICOR_JNI_BUNDLED_HEADER
#include "jni_types.h"
#else
#include <jni.h>
#endif

#include <algorithm>
#include <span>

#include "common/aura.h"
#include "numeric/market_price.h"
#include "numeric/saturating_sum.h"
#include "vellicor_jni_names.h"
#include "vellicor_jni.h"

namespace {

// Elements copied out of the Java array per GetIntArrayRegion: 16 KiB on the
// stack, whatever the array's length (which may reach 2^31 - 1 elements, 8
// GiB: a copy of the whole would be an allocation whose failure ends the
// JVM). Large enough that the JNI call costs nothing per element.
constexpr jsize kSumPiece = 4096;

// Copies the array out piece by piece and sums each piece onto the running
// sum of those before it. A null array, an unusable environment and a copy
// that leaves a Java exception pending all give 0; the pending exception is
// left for the caller to see, and nothing more is read after it.
jint sum_int_array(JNIEnv* env, jintArray array) noexcept {
  if (array == nullptr || env == nullptr || env->functions == nullptr) return 0;
  const JNINativeInterface_& jni = *env->functions;
  if (!jni.GetArrayLength || !jni.GetIntArrayRegion || !jni.ExceptionCheck) return 0;
  const jsize length = jni.GetArrayLength(env, array);
  jint piece[kSumPiece];
  jint sum = 0;
  for (jsize start = 0; start < length; start += kSumPiece) {
    const jsize count = std::min(kSumPiece, length - start);
    jni.GetIntArrayRegion(env, array, start, count, piece);
    if (jni.ExceptionCheck(env)) return 0;
    sum = vellicor::sum_saturating_from(sum,
                                        std::span<const jint>(piece, static_cast<size_t>(count)));
  }
  return sum;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL VELLICOR_JNI_ENGINE_SUM_SATURATING(JNIEnv* env, jclass,
                                                          jintArray values) noexcept {
  return sum_int_array(env, values);
}

// The suite plugin's sum is the very same function under its second name;
// Mach-O has no aliases, so there it is a second function doing the same.
#if defined(__APPLE__)
JNIEXPORT jint JNICALL VELLICOR_JNI_BRIDGE_SUM_SATURATING(JNIEnv* env, jclass,
                                                          jintArray values) noexcept {
  return sum_int_array(env, values);
}
#else
JNIEXPORT jint JNICALL VELLICOR_JNI_BRIDGE_SUM_SATURATING(JNIEnv* env, jclass,
                                                          jintArray values) noexcept
    __attribute__((alias(VELLICOR_JNI_STRINGIFY(VELLICOR_JNI_ENGINE_SUM_SATURATING))));
#endif

JNIEXPORT jint JNICALL VELLICOR_JNI_ENGINE_ABI_VERSION(JNIEnv*, jclass) noexcept { return 1; }

// Java declares the long volume after the eight doubles.
JNIEXPORT jdouble JNICALL VELLICOR_JNI_ENGINE_MARKET_PRICE(
    JNIEnv*, jclass, jdouble base_price, jdouble market_demand, jdouble market_supply,
    jdouble min_multiplier, jdouble max_multiplier, jdouble volume_weight, jdouble volume_cap,
    jdouble global_multiplier, jlong volume) noexcept {
  return vellicor::calculate_market_price({base_price, market_demand, market_supply, min_multiplier,
                                           max_multiplier, volume_weight, volume_cap,
                                           global_multiplier, volume});
}

JNIEXPORT jboolean JNICALL VELLICOR_JNI_BRIDGE_BOSS_AURA(JNIEnv*, jclass, jdouble x1, jdouble y1,
                                                         jdouble z1, jdouble x2, jdouble y2,
                                                         jdouble z2, jdouble radius) noexcept {
  return common::within_aura(x1, y1, z1, x2, y2, z2, radius) ? JNI_TRUE : JNI_FALSE;
}

// The redstone clock guard lives in the other library; this method always
// answers "allow" (0) and reads none of its arguments.
JNIEXPORT jint JNICALL VELLICOR_JNI_BRIDGE_EVALUATE_CLOCK(JNIEnv*, jclass, jint, jint, jint,
                                                          jboolean, jboolean) noexcept {
  return 0;
}

}  // extern "C"
