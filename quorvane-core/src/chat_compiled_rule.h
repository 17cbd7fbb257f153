// A rule set's word list compiled into the tables the chat filter's scans
// read, and the scan chosen for it. Built once per engine, read-only after.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/chat_filter.h"

namespace quorvane::chat {

struct CompiledRule;

// A scan: the list position of the first word (in list order) that occurs in
// the lower-cased message, or CompiledRule::searched when none does.
using ScanKernel = std::size_t (*)(const CompiledRule& rule, std::string_view message) noexcept;
// The same for a NUL-terminated message (not null); kNotUtf8 when the
// message is not valid UTF-8.
inline constexpr std::size_t kNotUtf8 = static_cast<std::size_t>(-1);
using CStringKernel = std::size_t (*)(const CompiledRule& rule, const char* message) noexcept;

// Limits of the block scans; other rule sets use the byte scan.
inline constexpr std::size_t kVectorWordMax = 32;   // longest word, in bytes
inline constexpr std::size_t kVectorWordsMax = 16;  // most words
// Longest word of the byte scan, which keeps that many recent bytes.
inline constexpr std::size_t kRingSize = 256;
// Bytes the byte scan reads for every non-ASCII byte of the message: no
// ASCII word holds it, so runs of it separate words as non-ASCII text does.
inline constexpr std::uint8_t kOther = 0x80;
inline constexpr std::size_t kPairBits = 0x8081;  // (kOther << 8 | 0xFF) + 1

// A word of the block scans. A position is a candidate when the message's
// byte there and the byte `pair_offset` further on, each with bit 0x20 set,
// equal the word's first byte and its byte at pair_offset; ASCII capitals thus
// meet their small letters (and a few other bytes meet too, which checking
// the whole word rules out). The first byte is compared for every word at
// once; pair_offset picks the word's rarest letter in chat text, so that
// fewer positions of ordinary messages pass.
struct VectorWord {
  // The two bytes repeated over the widest vector, ready to compare with.
  alignas(32) std::array<std::uint8_t, 32> first_lanes;
  alignas(32) std::array<std::uint8_t, 32> pair_lanes;
  std::uint32_t pair_offset;
  std::uint32_t length;
  // The first (up to) eight bytes as one little-endian word, and a mask of
  // the bytes of it that belong to the word.
  std::uint64_t head;
  std::uint64_t head_mask;
  std::array<unsigned char, kVectorWordMax> bytes;
};

struct VectorPlan {
  std::size_t count = 0;       // words, in list order; equals searched when used
  std::size_t max_length = 0;  // of any word
  std::array<VectorWord, kVectorWordsMax> words{};
};

// A word of the byte scan: its last (up to) eight bytes packed so that the
// last byte is the lowest, compared against a register of the last eight
// bytes read; longer words check their head in a ring of recent bytes.
struct ScanWord {
  std::uint64_t tail;
  std::uint64_t mask;
  std::uint32_t length;
  std::uint32_t index;
};

struct CompiledRule {
  // The words tested, in list order: the rule's words before its first empty
  // word (which matches every message, so nothing after it is reported).
  std::vector<std::string> words;
  std::size_t searched = 0;  // words.size()
  // Whether the words are all ASCII and short enough for the byte scan.
  bool byte_scan = false;
  ScanKernel kernel = nullptr;
  CStringKernel c_string_kernel = nullptr;
  const char* kernel_name = "";

  VectorPlan vector;  // filled when a block scan serves the rule

  std::vector<ScanWord> scan_words;  // by list position
  bool long_words = false;           // some word is longer than eight bytes
  // Bit (a << 8 | b) is set when some word ends with bytes a, b: most
  // positions of a message end no word, and this test rules them out.
  std::array<std::uint64_t, (kPairBits + 63) / 64> pair_ends{};
};

// Compiles the word list (the rule's blocked_words) and picks the scan the
// strategy asks for among those that serve these words.
CompiledRule compile_rule(const std::vector<std::string>& blocked_words,
                          ChatFilterEngine::Strategy strategy);

}  // namespace quorvane::chat
