/*
 * Turns JNI arguments into C data and C results into Java values. Each argument class copies its
 * input once with a JNI region call, into an inline buffer or, when too long, a malloc'd one that
 * its destructor frees. ok() turns true only after the copy and every check succeed, and a null
 * Java input counts as ok with no data. Each refusal goes through throw_new, so the caller must
 * test ok() and return at once to let the pending exception reach Java.
 */
#include "glue_args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn_glue {

// A null FindClass already left its own exception pending, and the local reference is deleted
// after the throw so it does not outlive the call.
void throw_new(JNIEnv* env, const char* class_name, const char* message) noexcept {
  jclass type = env->functions->FindClass(env, class_name);
  if (type == nullptr) return;
  env->functions->ThrowNew(env, type, message);
  env->functions->DeleteLocalRef(env, type);
}

namespace {

void throw_out_of_memory(JNIEnv* env) noexcept {
  throw_new(env, "java/lang/OutOfMemoryError", "no memory for a native call's argument");
}

}  // namespace

StringArg::StringArg(JNIEnv* env, jstring s, jint length, StringPolicy policy,
                     const char* name) noexcept {
  if (s == nullptr) {
    ok_ = true;
    return;
  }
  const JNINativeInterface_& jni = *env->functions;
  if (length < 0) length = 0;  // GetStringRegion checks the length against the string
  const size_t n = static_cast<size_t>(length);
  uint16_t* units = units_;
  char* out = inline_;
  // Past kInlineUnits chars, one malloc holds the UTF-16 buffer followed by the UTF-8 output;
  // heap_ keeps it for the destructor even when a later step refuses.
  if (n > kInlineUnits) {
    // One block for both: the chars, then their UTF-8.
    heap_ = std::malloc(utf16_buffer_units(n) * sizeof(uint16_t) + utf8_capacity(n));
    if (heap_ == nullptr) {
      throw_out_of_memory(env);
      return;
    }
    units = static_cast<uint16_t*>(heap_);
    out = reinterpret_cast<char*>(units + utf16_buffer_units(n));
  }
  jni.GetStringRegion(env, s, 0, static_cast<jsize>(n), reinterpret_cast<jchar*>(units));
  // A length beyond the string makes GetStringRegion raise StringIndexOutOfBoundsException;
  // returning here leaves ok_ false with that exception pending.
  if (jni.ExceptionCheck(env)) return;
  const Utf8Result r = utf16_to_utf8(units, n, out, policy);
  // The policy decides which faults the conversion reports; the message names the argument and the
  // char index of the first fault.
  if (r.fault != Utf16Fault::kNone) {
    char message[160];
    // %llu rather than %zu: older Windows C runtimes lack the z modifier.
    std::snprintf(message, sizeof message, "%s contains %s at index %llu", name,
                  r.fault == Utf16Fault::kNul ? "U+0000" : "an unpaired surrogate",
                  static_cast<unsigned long long>(r.fault_index));
    throw_new(env, "java/lang/IllegalArgumentException", message);
    return;
  }
  // text_ points into inline_ or the heap block, so c_str() stays valid only while this object
  // lives.
  text_ = out;
  ok_ = true;
}

StringArg::~StringArg() { std::free(heap_); }

ByteArg::ByteArg(JNIEnv* env, jbyteArray bytes, const char* name) noexcept {
  if (bytes == nullptr) {
    ok_ = true;
    return;
  }
  const JNINativeInterface_& jni = *env->functions;
  const size_t n = static_cast<size_t>(jni.GetArrayLength(env, bytes));
  char* out = inline_;
  // The + 1 leaves room for the terminator: a 511-byte array stays inline, a 512-byte one goes to
  // the heap.
  if (n + 1 > kInline) {
    heap_ = static_cast<char*>(std::malloc(n + 1));
    if (heap_ == nullptr) {
      throw_out_of_memory(env);
      return;
    }
    out = heap_;
  }
  jni.GetByteArrayRegion(env, bytes, 0, static_cast<jsize>(n), reinterpret_cast<jbyte*>(out));
  out[n] = '\0';
  // strlen stops at the first zero byte, so a shorter result means an embedded NUL: bytes "a\0b"
  // give n 3 but strlen 1.
  if (std::strlen(out) != n) {
    char message[120];
    std::snprintf(message, sizeof message, "%s contains a NUL byte", name);
    throw_new(env, "java/lang/IllegalArgumentException", message);
    return;
  }
  text_ = out;
  ok_ = true;
}

ByteArg::~ByteArg() { std::free(heap_); }

IntArrayArg::IntArrayArg(JNIEnv* env, jintArray array, jint length) noexcept {
  if (array == nullptr) {
    ok_ = true;
    return;
  }
  const JNINativeInterface_& jni = *env->functions;
  if (length < 0) length = 0;  // GetIntArrayRegion checks the length against the array
  const size_t n = static_cast<size_t>(length);
  int32_t* out = inline_;
  if (n > kInline) {
    heap_ = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    if (heap_ == nullptr) {
      throw_out_of_memory(env);
      return;
    }
    out = heap_;
  }
  static_assert(sizeof(jint) == sizeof(int32_t));
  jni.GetIntArrayRegion(env, array, 0, static_cast<jsize>(n), reinterpret_cast<jint*>(out));
  // A length beyond the array makes GetIntArrayRegion raise ArrayIndexOutOfBoundsException, which
  // stays pending with ok_ false.
  if (jni.ExceptionCheck(env)) return;
  data_ = out;
  size_ = n;
  ok_ = true;
}

IntArrayArg::~IntArrayArg() { std::free(heap_); }

jstring new_java_string(JNIEnv* env, const char* text) noexcept {
  if (!has_four_byte_sequence(text)) {
    // Valid UTF-8 without four-byte sequences (and, being a C string,
    // without U+0000) is also valid modified UTF-8.
    return env->functions->NewStringUTF(env, text);
  }
  // Each UTF-8 byte yields at most one UTF-16 unit (a four-byte sequence gives two units), so
  // strlen(text) units always suffice and texts up to 256 bytes fit the stack array.
  const size_t bytes = std::strlen(text);
  uint16_t stack_units[256];
  uint16_t* units =
      bytes <= 256 ? stack_units : static_cast<uint16_t*>(std::malloc(bytes * sizeof(uint16_t)));
  if (units == nullptr) {
    throw_out_of_memory(env);
    return nullptr;
  }
  const size_t n = utf8_to_utf16(text, units);
  jstring result =
      env->functions->NewString(env, reinterpret_cast<const jchar*>(units), static_cast<jsize>(n));
  if (units != stack_units) std::free(units);
  return result;
}

jstring take_string(JNIEnv* env, char* text, void (*release)(char*) noexcept) noexcept {
  if (text == nullptr) return nullptr;
  jstring result = new_java_string(env, text);
  // The library's string is released even when new_java_string returned null with an exception
  // pending.
  release(text);
  return result;
}

void store_longs(JNIEnv* env, jlongArray out, const jlong* values, jsize count) noexcept {
  if (out == nullptr) {
    throw_new(env, "java/lang/NullPointerException", "out");
    return;
  }
  // SetLongArrayRegion itself raises ArrayIndexOutOfBoundsException when count exceeds the array.
  env->functions->SetLongArrayRegion(env, out, 0, count, values);
}

}  // namespace vorn_glue
