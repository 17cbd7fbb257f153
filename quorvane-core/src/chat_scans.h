// The chat filter's scans. Each reads a message as its full lower-case copy
// would read to the compiled words and returns the list position of the first
// word found (CompiledRule::searched for none). All give the same answers;
// they differ in speed and in the rule sets they serve.
#pragma once

#include <cstddef>
#include <string_view>

#include "chat_compiled_rule.h"

namespace quorvane::chat {

// Makes the lower-cased copy (on the stack up to 1 KiB) and searches it word
// by word. Any rule set, any message.
std::size_t scan_lowercase_copy(const CompiledRule& rule, std::string_view message) noexcept;

// One pass over the message's bytes. ASCII words up to kRingSize bytes.
std::size_t scan_bytes(const CompiledRule& rule, std::string_view message) noexcept;

// Sixteen starting positions at a time (SSE2, NEON or plain C++). Up to
// kVectorWordsMax ASCII words of up to kVectorWordMax bytes.
std::size_t scan_vector16(const CompiledRule& rule, std::string_view message) noexcept;

// Measures and validates a NUL-terminated message, then runs rule.kernel.
std::size_t scan_c_string(const CompiledRule& rule, const char* message) noexcept;

#if defined(__x86_64__)
// Thirty-two starting positions at a time; only on CPUs with AVX2.
std::size_t scan_vector32_avx2(const CompiledRule& rule, std::string_view message) noexcept;
// scan_c_string for the same scan: a message up to 256 bytes is measured,
// validated and copied into the scan's buffer in one pass.
std::size_t scan_c_string_vector32_avx2(const CompiledRule& rule, const char* message) noexcept;
bool cpu_has_avx2() noexcept;
#endif

// Whether the message holds U+212A KELVIN SIGN or U+0130 (capital I with a
// dot above), the only code points whose lower-case forms hold ASCII letters
// that the message's own bytes do not show.
bool has_ascii_lowering_exception(std::string_view message) noexcept;

}  // namespace quorvane::chat
