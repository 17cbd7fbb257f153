// Arguments and results of the glue's JNI functions: Java strings read with
// one GetStringRegion (their length comes with them from Java, since every
// call back into the JVM costs as much as a short conversion) and converted
// to UTF-8 here, file names and int arrays
// copied out with one Get*ArrayRegion, C strings returned as Java strings and
// released. Nothing pins the Java heap: no critical region is ever opened,
// so a call that waits on a lock or a file never holds up the JVM's
// safepoints. Short arguments live on the stack; longer ones on the C heap.
// A refused argument leaves a pending IllegalArgumentException (or
// OutOfMemoryError) for the caller to throw, and ok() false.
#ifndef VORN_GLUE_ARGS_H_
#define VORN_GLUE_ARGS_H_

#include <cstddef>
#include <cstdint>

#include "glue_jni.h"
#include "utf16_utf8.h"

namespace vorn_glue {

// Throws class_name with the message; no-op when FindClass itself failed
// (its own error is then pending).
void throw_new(JNIEnv* env, const char* class_name, const char* message) noexcept;

class StringArg {
 public:
  // length: the string's char count, passed from Java with it.
  StringArg(JNIEnv* env, jstring s, jint length, StringPolicy policy, const char* name) noexcept;
  ~StringArg();
  StringArg(const StringArg&) = delete;
  StringArg& operator=(const StringArg&) = delete;

  bool ok() const noexcept { return ok_; }
  // NULL for a null Java string.
  const char* c_str() const noexcept { return text_; }

 private:
  static constexpr size_t kInlineUnits = 192;
  uint16_t units_[utf16_buffer_units(kInlineUnits)];
  char inline_[utf8_capacity(kInlineUnits)];
  void* heap_ = nullptr;
  const char* text_ = nullptr;
  bool ok_ = false;
};

// A byte[] (a file name already encoded by Java) as a NUL-terminated string.
class ByteArg {
 public:
  ByteArg(JNIEnv* env, jbyteArray bytes, const char* name) noexcept;
  ~ByteArg();
  ByteArg(const ByteArg&) = delete;
  ByteArg& operator=(const ByteArg&) = delete;

  bool ok() const noexcept { return ok_; }
  const char* c_str() const noexcept { return text_; }

 private:
  static constexpr size_t kInline = 512;
  char inline_[kInline];
  char* heap_ = nullptr;
  const char* text_ = nullptr;
  bool ok_ = false;
};

class IntArrayArg {
 public:
  // length: the array's length, passed from Java with it.
  IntArrayArg(JNIEnv* env, jintArray array, jint length) noexcept;
  ~IntArrayArg();
  IntArrayArg(const IntArrayArg&) = delete;
  IntArrayArg& operator=(const IntArrayArg&) = delete;

  bool ok() const noexcept { return ok_; }
  // NULL and 0 for a null array.
  const int32_t* data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }

 private:
  static constexpr size_t kInline = 256;
  int32_t inline_[kInline];
  int32_t* heap_ = nullptr;
  const int32_t* data_ = nullptr;
  size_t size_ = 0;
  bool ok_ = false;
};

// A new Java string of the NUL-terminated, valid UTF-8 text; nullptr with
// an exception pending when the JVM has no memory for it.
jstring new_java_string(JNIEnv* env, const char* text) noexcept;

// The library's string as a Java string (null for NULL), then released with
// the library's own release function.
jstring take_string(JNIEnv* env, char* text, void (*release)(char*) noexcept) noexcept;

// Writes count values into out[0, count); a null or short array leaves a
// pending exception.
void store_longs(JNIEnv* env, jlongArray out, const jlong* values, jsize count) noexcept;

}  // namespace vorn_glue

#endif  // VORN_GLUE_ARGS_H_
