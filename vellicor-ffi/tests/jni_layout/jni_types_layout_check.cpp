// Checks at compile time that the bundled jni_types.h matches the JDK's
// jni.h: the sizes of the primitive types and the byte offset of every
// function the JNI methods call through the environment's table. A wrong
// index would make a build without a JDK call the wrong JVM function. The
// macros (JNIEXPORT, JNICALL, JNI_TRUE, JNI_FALSE) are defined by both
// headers, which the compiler accepts only if the definitions are identical.
#include <jni.h>

#include <cstddef>

namespace bundled {
#include "jni_types.h"
}  // namespace bundled

namespace {

#define VELLICOR_SAME_SIZE(type)                                                            \
  static_assert(                                                                            \
      sizeof(bundled::type) == sizeof(::type) && alignof(bundled::type) == alignof(::type), \
      #type " differs from jni.h")
VELLICOR_SAME_SIZE(jboolean);
VELLICOR_SAME_SIZE(jbyte);
VELLICOR_SAME_SIZE(jint);
VELLICOR_SAME_SIZE(jlong);
VELLICOR_SAME_SIZE(jdouble);
VELLICOR_SAME_SIZE(jsize);
VELLICOR_SAME_SIZE(jobject);
VELLICOR_SAME_SIZE(jintArray);
#undef VELLICOR_SAME_SIZE

static_assert(offsetof(bundled::JNIEnv_, functions) == offsetof(::JNIEnv_, functions));

#define VELLICOR_SAME_OFFSET(name, index)                                                    \
  static_assert(                                                                             \
      offsetof(bundled::JNINativeInterface_, name) == offsetof(::JNINativeInterface_, name), \
      #name " is not where jni.h has it");                                                   \
  static_assert(offsetof(::JNINativeInterface_, name) == (index) * sizeof(void*),            \
                #name " is not at its index in the interface function table")
VELLICOR_SAME_OFFSET(GetArrayLength, bundled::kVellicorJniGetArrayLength);
VELLICOR_SAME_OFFSET(GetIntArrayRegion, bundled::kVellicorJniGetIntArrayRegion);
VELLICOR_SAME_OFFSET(ExceptionCheck, bundled::kVellicorJniExceptionCheck);
#undef VELLICOR_SAME_OFFSET

}  // namespace
