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

// Units to allocate for a string of n units: the block-wise conversion pads
// the last block of eight in place.
constexpr size_t utf16_buffer_units(size_t n) { return (n + 7) / 8 * 8; }

// Bytes to allocate for the UTF-8 of n units: 3 bytes per unit (a pair
// makes 4 bytes from 2 units), the terminating NUL, and room for a block
// converter's whole 16-byte store past the end.
constexpr size_t utf8_capacity(size_t units) { return units * 3 + 16; }

// Converts in[0, n) into out (at least utf8_capacity(n) bytes) and
// terminates it with NUL. in holds utf16_buffer_units(n) units, of which
// those past n may be overwritten. Eight units at a time where the CPU
// allows (SSSE3 on x86-64, chosen at run time; NEON on aarch64), otherwise
// utf16_to_utf8_per_char.
Utf8Result utf16_to_utf8(uint16_t* in, size_t n, char* out, StringPolicy policy) noexcept;

// The same, one char at a time, on any CPU (also the reference the block
// converters are tested against); in need not be padded.
Utf8Result utf16_to_utf8_per_char(const uint16_t* in, size_t n, char* out,
                                  StringPolicy policy) noexcept;

// True when the NUL-terminated UTF-8 text holds a four-byte sequence, the one
// form that modified UTF-8 (what JNI's NewStringUTF reads) spells otherwise.
bool has_four_byte_sequence(const char* text) noexcept;

// Converts NUL-terminated, valid UTF-8 into out (at least strlen(text)
// units); returns the number of units written.
size_t utf8_to_utf16(const char* text, uint16_t* out) noexcept;

}  // namespace vorn_glue

#endif  // VORN_GLUE_UTF16_UTF8_H_
