// Compile-time check that the glue's own JNI declarations (glue_jni.h) match
// the JDK's jni.h: the size of every type and the offset of every function
// used in the environment's and the VM's tables. A wrong index would make a
// glue built without a JDK call the wrong JVM function.
#include <jni.h>

#include <cstddef>

namespace glue {
#include "glue_jni.h"
}  // namespace glue

namespace {

// Compares size and alignment of each type as glue_jni.h declares it, inside namespace glue, with
// the global one from jni.h; the stringized type name is the failure message.
#define VORN_SAME_SIZE(type)                                                                    \
  static_assert(sizeof(glue::type) == sizeof(::type) && alignof(glue::type) == alignof(::type), \
                #type)
VORN_SAME_SIZE(jboolean);
VORN_SAME_SIZE(jbyte);
VORN_SAME_SIZE(jchar);
VORN_SAME_SIZE(jshort);
VORN_SAME_SIZE(jint);
VORN_SAME_SIZE(jlong);
VORN_SAME_SIZE(jfloat);
VORN_SAME_SIZE(jdouble);
VORN_SAME_SIZE(jsize);
VORN_SAME_SIZE(jobject);
VORN_SAME_SIZE(jvalue);
VORN_SAME_SIZE(JNINativeMethod);
#undef VORN_SAME_SIZE
// JNINativeMethod holds pointers whose order sizes alone cannot show, so the offset of fnPtr is
// checked too.
static_assert(offsetof(glue::JNINativeMethod, fnPtr) == offsetof(::JNINativeMethod, fnPtr));

// Two checks per function: the glue's field sits at the same offset as jni.h's, and that offset
// equals the glue's index constant times the pointer size, e.g. index 6 would mean byte 48 where
// pointers take 8 bytes.
#define VORN_SAME_OFFSET(table, name, index)                                             \
  static_assert(offsetof(glue::table, name) == offsetof(::table, name), #name " moved"); \
  static_assert(offsetof(::table, name) == static_cast<size_t>(index) * sizeof(void*),   \
                #name " index")
VORN_SAME_OFFSET(JNINativeInterface_, FindClass, glue::kVornJniFindClass);
VORN_SAME_OFFSET(JNINativeInterface_, ThrowNew, glue::kVornJniThrowNew);
VORN_SAME_OFFSET(JNINativeInterface_, ExceptionClear, glue::kVornJniExceptionClear);
VORN_SAME_OFFSET(JNINativeInterface_, NewGlobalRef, glue::kVornJniNewGlobalRef);
VORN_SAME_OFFSET(JNINativeInterface_, DeleteGlobalRef, glue::kVornJniDeleteGlobalRef);
VORN_SAME_OFFSET(JNINativeInterface_, DeleteLocalRef, glue::kVornJniDeleteLocalRef);
VORN_SAME_OFFSET(JNINativeInterface_, NewLocalRef, glue::kVornJniNewLocalRef);
VORN_SAME_OFFSET(JNINativeInterface_, GetStaticMethodID, glue::kVornJniGetStaticMethodID);
VORN_SAME_OFFSET(JNINativeInterface_, CallStaticObjectMethodA,
                 glue::kVornJniCallStaticObjectMethodA);
VORN_SAME_OFFSET(JNINativeInterface_, NewString, glue::kVornJniNewString);
VORN_SAME_OFFSET(JNINativeInterface_, GetStringLength, glue::kVornJniGetStringLength);
VORN_SAME_OFFSET(JNINativeInterface_, NewStringUTF, glue::kVornJniNewStringUTF);
VORN_SAME_OFFSET(JNINativeInterface_, GetStringUTFChars, glue::kVornJniGetStringUTFChars);
VORN_SAME_OFFSET(JNINativeInterface_, ReleaseStringUTFChars, glue::kVornJniReleaseStringUTFChars);
VORN_SAME_OFFSET(JNINativeInterface_, GetArrayLength, glue::kVornJniGetArrayLength);
VORN_SAME_OFFSET(JNINativeInterface_, NewByteArray, glue::kVornJniNewByteArray);
VORN_SAME_OFFSET(JNINativeInterface_, GetByteArrayRegion, glue::kVornJniGetByteArrayRegion);
VORN_SAME_OFFSET(JNINativeInterface_, GetIntArrayRegion, glue::kVornJniGetIntArrayRegion);
VORN_SAME_OFFSET(JNINativeInterface_, SetByteArrayRegion, glue::kVornJniSetByteArrayRegion);
VORN_SAME_OFFSET(JNINativeInterface_, SetLongArrayRegion, glue::kVornJniSetLongArrayRegion);
VORN_SAME_OFFSET(JNINativeInterface_, RegisterNatives, glue::kVornJniRegisterNatives);
VORN_SAME_OFFSET(JNINativeInterface_, GetStringRegion, glue::kVornJniGetStringRegion);
VORN_SAME_OFFSET(JNINativeInterface_, ExceptionCheck, glue::kVornJniExceptionCheck);
// GetEnv lives in the VM's invoke table, not the environment's, and has its own index constant.
VORN_SAME_OFFSET(JNIInvokeInterface_, GetEnv, glue::kVornJvmGetEnv);
#undef VORN_SAME_OFFSET
// Every call reads the functions pointer from the JNIEnv_ or JavaVM_ first, so it must sit at the
// same offset in both declarations.
static_assert(offsetof(glue::JNIEnv_, functions) == offsetof(::JNIEnv_, functions));
static_assert(offsetof(glue::JavaVM_, functions) == offsetof(::JavaVM_, functions));

}  // namespace
