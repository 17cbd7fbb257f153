// The part of the JNI interface the native methods of this library use, for
// builds on a machine without a JDK. The JDK's own <jni.h> is preferred when
// it is found (jni.cmake chooses, and defines VELLICOR_JNI_BUNDLED_HEADER when
// this file is used instead).
//
// Everything here follows the published JNI interface: the primitive types
// as the JDK defines them for Linux, references as opaque pointers, and an
// environment whose function table has the same size of slot everywhere, so
// the functions used sit at their fixed indices in that table and all others
// are kept as untyped padding. A build with the JDK checks the types' sizes
// and the offsets below against <jni.h> (tests/jni_layout).
//
// C++ only, and deliberately free of any #include, so that a test can wrap it
// in a namespace next to the real <jni.h>.
#ifndef VELLICOR_FFI_JNI_TYPES_H_
#define VELLICOR_FFI_JNI_TYPES_H_

#if defined(_WIN32)
#define JNIEXPORT __declspec(dllexport)
#else
#define JNIEXPORT __attribute__((visibility("default")))
#endif
#define JNICALL

#define JNI_FALSE 0
#define JNI_TRUE 1

typedef unsigned char jboolean;
typedef signed char jbyte;
typedef int jint;
#ifdef _LP64
typedef long jlong;
#else
typedef long long jlong;
#endif
typedef double jdouble;
typedef jint jsize;

// References are never dereferenced by native code: distinct opaque types
// keep them from being mixed up.
class _jobject {};
class _jclass : public _jobject {};
class _jarray : public _jobject {};
class _jintArray : public _jarray {};
typedef _jobject* jobject;
typedef _jclass* jclass;
typedef _jarray* jarray;
typedef _jintArray* jintArray;

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;

// Indices in the interface function table (slots 0-3 are reserved).
enum VellicorJniFunctionIndex {
  kVellicorJniGetArrayLength = 171,
  kVellicorJniGetIntArrayRegion = 203,
  kVellicorJniExceptionCheck = 228,
};

struct JNINativeInterface_ {
  void* unused_before_get_array_length_[kVellicorJniGetArrayLength];
  jsize(JNICALL* GetArrayLength)(JNIEnv* env, jarray array);
  void* unused_before_get_int_array_region_[kVellicorJniGetIntArrayRegion -
                                            kVellicorJniGetArrayLength - 1];
  void(JNICALL* GetIntArrayRegion)(JNIEnv* env, jintArray array, jsize start, jsize len, jint* buf);
  void* unused_before_exception_check_[kVellicorJniExceptionCheck - kVellicorJniGetIntArrayRegion -
                                       1];
  jboolean(JNICALL* ExceptionCheck)(JNIEnv* env);
};

struct JNIEnv_ {
  const JNINativeInterface_* functions;
};

#endif  // VELLICOR_FFI_JNI_TYPES_H_
