// UTF-16 (a Java string's chars) to UTF-8 (what both libraries take), and
// back. Pure functions over buffers the caller sizes, so that the glue's
// strings cross with one copy out of the JVM and one conversion, and so that
// they can be tested without a JVM.
#ifndef VORN_GLUE_UTF16_UTF8_H_
#define VORN_GLUE_UTF16_UTF8_H_

#include <cstddef>
#include <cstdint>

namespace vorn_glue {

// What a string argument may hold (see gen_bindings.py, STRING_POLICY).
enum class StringPolicy {
  kStored,   // an unpaired surrogate or U+0000 is refused
  kShown,    // an unpaired surrogate becomes U+FFFD; U+0000 is refused
  kChecked,  // an unpaired surrogate becomes U+FFFD, U+0000 a space
};

enum class Utf16Fault { kNone, kUnpairedSurrogate, kNul };

struct Utf8Result {
  size_t length;       // bytes written, without the NUL added after them
  Utf16Fault fault;    // why nothing usable was written
  size_t fault_index;  // the char at fault
};

// Longest UTF-8 text n UTF-16 units can become: 3 bytes per unit (a pair
// makes 4 bytes from 2 units), plus the terminating NUL.
constexpr size_t utf8_capacity(size_t units) { return units * 3 + 1; }

// Converts in[0, n) into out (at least utf8_capacity(n) bytes) and
// terminates it with NUL.
Utf8Result utf16_to_utf8(const uint16_t* in, size_t n, char* out, StringPolicy policy) noexcept;

// True when the NUL-terminated UTF-8 text holds a four-byte sequence, the one
// form that modified UTF-8 (what JNI's NewStringUTF reads) spells otherwise.
bool has_four_byte_sequence(const char* text) noexcept;

// Converts NUL-terminated, valid UTF-8 into out (at least strlen(text)
// units); returns the number of units written.
size_t utf8_to_utf16(const char* text, uint16_t* out) noexcept;

}  // namespace vorn_glue

#endif  // VORN_GLUE_UTF16_UTF8_H_
