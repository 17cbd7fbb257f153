// Java strings the glue has already made for short results that repeat, such
// as block ids (a world holds a few hundred kinds, read millions of times).
// Building a java.lang.String from UTF-8 costs more than the look-up that
// produced the text; a repeat here costs a hash, one compare and a
// NewLocalRef of the string made the first time.
//
// The library still answers every call: the table is keyed by the bytes it
// returned, so it never holds anything the store could change, and any
// caller (another class loader, a C host) sees the same store.
//
// Bounded and never emptied: at most kSlots entries, each of at most
// kMaxBytes, added to a free slot among kProbes and never replaced, so a
// reader needs no lock and no entry is freed while another thread reads it.
// A text that finds no free slot (many distinct results, or a long one) is
// simply made anew each time, as without the table. The strings are held by
// JNI global references; java.lang.String is a class of the boot loader, so
// they keep no plugin's class loader alive.
#ifndef VORN_GLUE_RETURNED_STRING_CACHE_H_
#define VORN_GLUE_RETURNED_STRING_CACHE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "glue_jni.h"

namespace vorn_glue {

class ReturnedStringCache {
 public:
  static constexpr size_t kSlots = 1024;  // a power of two
  static constexpr size_t kProbes = 4;
  static constexpr size_t kMaxBytes = 96;

  constexpr ReturnedStringCache() noexcept = default;
  ReturnedStringCache(const ReturnedStringCache&) = delete;
  ReturnedStringCache& operator=(const ReturnedStringCache&) = delete;

  // A local reference to a Java string of the NUL-terminated UTF-8 text
  // (valid UTF-8, as both libraries return), from the table or made, and
  // then kept when a slot is free. nullptr with an exception pending when the
  // JVM has no memory for it.
  jstring string_for(JNIEnv* env, const char* text) noexcept;

  // Entries in the table (for tests).
  size_t size() const noexcept;

 private:
  struct Entry {
    jobject global;
    uint64_t hash;
    size_t length;
    char bytes[kMaxBytes];
  };

  void keep(JNIEnv* env, jstring made, const char* text, size_t length, uint64_t hash,
            size_t first_free) noexcept;

  std::atomic<const Entry*> slots_[kSlots] = {};
};

// take_string (glue_args.h) through the table of strings made before.
jstring take_string(JNIEnv* env, char* text, void (*release)(char*) noexcept,
                    ReturnedStringCache& cache) noexcept;

}  // namespace vorn_glue

#endif  // VORN_GLUE_RETURNED_STRING_CACHE_H_
