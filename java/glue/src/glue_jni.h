// The part of the JNI interface the glue uses, declared here so that the
// glue builds with any C++ toolchain and no JDK (cross builds for every
// platform of the jar). Everything follows the published JNI interface: the
// primitive types as each platform's jni_md.h defines them, references as
// opaque pointers, and function tables whose slots all have the size of a
// pointer, so each function used sits at its fixed index and all others are
// untyped padding. tests/glue_jni_layout_check.cpp checks every type size and
// every offset against the JDK's jni.h when a JDK is found.
//
// Deliberately free of any #include, so that the check can wrap it in a
// namespace beside the real <jni.h>.
#ifndef VORN_GLUE_JNI_H_
#define VORN_GLUE_JNI_H_

#if defined(_WIN32)
#define JNIEXPORT __declspec(dllexport)
#define JNICALL __stdcall
typedef long jint;
typedef long long jlong;  // jni_md.h's __int64, which only MSVC knows by that name
#else
#define JNIEXPORT __attribute__((visibility("default")))
#define JNICALL
typedef int jint;
#ifdef _LP64
typedef long jlong;
#else
typedef long long jlong;
#endif
#endif

#define JNI_FALSE 0
#define JNI_TRUE 1
#define JNI_OK 0
#define JNI_ERR (-1)
#define JNI_VERSION_1_8 0x00010008

typedef unsigned char jboolean;
typedef signed char jbyte;
typedef unsigned short jchar;
typedef short jshort;
typedef float jfloat;
typedef double jdouble;
typedef jint jsize;

// Distinct opaque reference types keep them from being mixed up; native code
// never dereferences them.
class _jobject {};
class _jclass : public _jobject {};
class _jstring : public _jobject {};
class _jthrowable : public _jobject {};
class _jarray : public _jobject {};
class _jbyteArray : public _jarray {};
class _jintArray : public _jarray {};
class _jlongArray : public _jarray {};
typedef _jobject* jobject;
typedef _jclass* jclass;
typedef _jstring* jstring;
typedef _jthrowable* jthrowable;
typedef _jarray* jarray;
typedef _jbyteArray* jbyteArray;
typedef _jintArray* jintArray;
typedef _jlongArray* jlongArray;

struct _jmethodID;
typedef struct _jmethodID* jmethodID;

typedef union jvalue {
  jboolean z;
  jbyte b;
  jchar c;
  jshort s;
  jint i;
  jlong j;
  jfloat f;
  jdouble d;
  jobject l;
} jvalue;

typedef struct {
  char* name;
  char* signature;
  void* fnPtr;
} JNINativeMethod;

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;
struct JavaVM_;
typedef JavaVM_ JavaVM;

// Indices in the environment's function table (slots 0-3 are reserved).
enum VornGlueJniIndex {
  kVornJniFindClass = 6,
  kVornJniThrowNew = 14,
  kVornJniExceptionClear = 17,
  kVornJniNewGlobalRef = 21,
  kVornJniDeleteGlobalRef = 22,
  kVornJniDeleteLocalRef = 23,
  kVornJniNewLocalRef = 25,
  kVornJniGetStaticMethodID = 113,
  kVornJniCallStaticObjectMethodA = 116,
  kVornJniNewString = 163,
  kVornJniGetStringLength = 164,
  kVornJniNewStringUTF = 167,
  kVornJniGetStringUTFChars = 169,
  kVornJniReleaseStringUTFChars = 170,
  kVornJniGetArrayLength = 171,
  kVornJniNewByteArray = 176,
  kVornJniGetByteArrayRegion = 200,
  kVornJniGetIntArrayRegion = 203,
  kVornJniSetByteArrayRegion = 208,
  kVornJniSetLongArrayRegion = 212,
  kVornJniRegisterNatives = 215,
  kVornJniGetStringRegion = 220,
  kVornJniExceptionCheck = 228,
};

#define VORN_JNI_GAP(name, from, to) void* name[(to) - (from)-1]

struct JNINativeInterface_ {
  void* reserved_[kVornJniFindClass];
  jclass(JNICALL* FindClass)(JNIEnv* env, const char* name);
  VORN_JNI_GAP(gap0_, kVornJniFindClass, kVornJniThrowNew);
  jint(JNICALL* ThrowNew)(JNIEnv* env, jclass clazz, const char* msg);
  VORN_JNI_GAP(gap1_, kVornJniThrowNew, kVornJniExceptionClear);
  void(JNICALL* ExceptionClear)(JNIEnv* env);
  VORN_JNI_GAP(gap2_, kVornJniExceptionClear, kVornJniNewGlobalRef);
  jobject(JNICALL* NewGlobalRef)(JNIEnv* env, jobject obj);
  void(JNICALL* DeleteGlobalRef)(JNIEnv* env, jobject obj);
  void(JNICALL* DeleteLocalRef)(JNIEnv* env, jobject obj);
  VORN_JNI_GAP(gap3a_, kVornJniDeleteLocalRef, kVornJniNewLocalRef);
  jobject(JNICALL* NewLocalRef)(JNIEnv* env, jobject ref);
  VORN_JNI_GAP(gap3_, kVornJniNewLocalRef, kVornJniGetStaticMethodID);
  jmethodID(JNICALL* GetStaticMethodID)(JNIEnv* env, jclass clazz, const char* name,
                                        const char* sig);
  VORN_JNI_GAP(gap4_, kVornJniGetStaticMethodID, kVornJniCallStaticObjectMethodA);
  jobject(JNICALL* CallStaticObjectMethodA)(JNIEnv* env, jclass clazz, jmethodID method,
                                            const jvalue* args);
  VORN_JNI_GAP(gap5_, kVornJniCallStaticObjectMethodA, kVornJniNewString);
  jstring(JNICALL* NewString)(JNIEnv* env, const jchar* unicode, jsize len);
  jsize(JNICALL* GetStringLength)(JNIEnv* env, jstring str);
  VORN_JNI_GAP(gap6_, kVornJniGetStringLength, kVornJniNewStringUTF);
  jstring(JNICALL* NewStringUTF)(JNIEnv* env, const char* utf);
  VORN_JNI_GAP(gap7_, kVornJniNewStringUTF, kVornJniGetStringUTFChars);
  const char*(JNICALL* GetStringUTFChars)(JNIEnv* env, jstring str, jboolean* isCopy);
  void(JNICALL* ReleaseStringUTFChars)(JNIEnv* env, jstring str, const char* chars);
  jsize(JNICALL* GetArrayLength)(JNIEnv* env, jarray array);
  VORN_JNI_GAP(gap8_, kVornJniGetArrayLength, kVornJniNewByteArray);
  jbyteArray(JNICALL* NewByteArray)(JNIEnv* env, jsize len);
  VORN_JNI_GAP(gap9_, kVornJniNewByteArray, kVornJniGetByteArrayRegion);
  void(JNICALL* GetByteArrayRegion)(JNIEnv* env, jbyteArray array, jsize start, jsize len,
                                    jbyte* buf);
  VORN_JNI_GAP(gap10_, kVornJniGetByteArrayRegion, kVornJniGetIntArrayRegion);
  void(JNICALL* GetIntArrayRegion)(JNIEnv* env, jintArray array, jsize start, jsize len, jint* buf);
  VORN_JNI_GAP(gap11_, kVornJniGetIntArrayRegion, kVornJniSetByteArrayRegion);
  void(JNICALL* SetByteArrayRegion)(JNIEnv* env, jbyteArray array, jsize start, jsize len,
                                    const jbyte* buf);
  VORN_JNI_GAP(gap12_, kVornJniSetByteArrayRegion, kVornJniSetLongArrayRegion);
  void(JNICALL* SetLongArrayRegion)(JNIEnv* env, jlongArray array, jsize start, jsize len,
                                    const jlong* buf);
  VORN_JNI_GAP(gap13_, kVornJniSetLongArrayRegion, kVornJniRegisterNatives);
  jint(JNICALL* RegisterNatives)(JNIEnv* env, jclass clazz, const JNINativeMethod* methods,
                                 jint nMethods);
  VORN_JNI_GAP(gap14_, kVornJniRegisterNatives, kVornJniGetStringRegion);
  void(JNICALL* GetStringRegion)(JNIEnv* env, jstring str, jsize start, jsize len, jchar* buf);
  VORN_JNI_GAP(gap15_, kVornJniGetStringRegion, kVornJniExceptionCheck);
  jboolean(JNICALL* ExceptionCheck)(JNIEnv* env);
};

#undef VORN_JNI_GAP

struct JNIEnv_ {
  const JNINativeInterface_* functions;
};

enum VornGlueJvmIndex { kVornJvmGetEnv = 6 };

struct JNIInvokeInterface_ {
  void* reserved_[kVornJvmGetEnv];
  jint(JNICALL* GetEnv)(JavaVM* vm, void** penv, jint version);
};

struct JavaVM_ {
  const JNIInvokeInterface_* functions;
};

#endif  // VORN_GLUE_JNI_H_
