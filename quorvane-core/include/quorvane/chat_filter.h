// The chat filter: does a message, lower-cased with the Unicode full
// lower-case mapping, contain one of a fixed list of blocked words?
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct ChatFilterRule {
  // Tested in this order: when a message holds several, the first listed wins.
  // Stored in lower case and compared byte for byte; only messages are
  // lower-cased, never the words.
  std::vector<std::string> blocked_words{"hacks", "dupe", "xray", "killaura"};
  // Carried with the rule set for the host's bookkeeping; nothing reads it.
  std::uint32_t reserved = 3;
};

class ChatFilterEngine {
 public:
  // How messages are searched. All three give the same answers. The scans
  // need every word to be ASCII (up to 256 bytes long) and are replaced by
  // LowercaseCopy otherwise; this is decided once, at construction.
  enum class Strategy {
    // A sixteen-byte block scan for messages up to 1 KiB without U+212A or
    // U+0130 (when the rule has at most 16 words of at most 16 bytes, none
    // holding a NUL byte), ByteScan for every other message.
    Automatic,
    // One pass over the message's bytes that reads them as its lower-cased
    // copy would read to an ASCII word. Any message.
    ByteScan,
    // Lower-case a copy of the message, then search it word by word.
    LowercaseCopy,
  };

  explicit ChatFilterEngine(ChatFilterRule rule = {}, Strategy strategy = Strategy::Automatic);

  // The first blocked word (in list order) that occurs anywhere in the
  // lower-cased message, copied as stored; nothing when none occurs.
  std::optional<std::string> inspect_message(std::string_view message) const;

  // The same answer as a view of the stored word. Allocates nothing when
  // the scans serve the rule set.
  std::optional<std::string_view> find_blocked_word(std::string_view message) const noexcept;

  const ChatFilterRule& rule() const noexcept { return rule_; }
  // Whether the scans serve this rule set: every word it tests is ASCII.
  bool uses_byte_scan() const noexcept { return byte_scan_; }

 private:
  // A word of the byte scan: its last (up to) eight bytes packed so that the
  // last byte is the lowest, compared against a register of the last eight
  // scanned bytes; longer words check their head in a ring of recent bytes.
  struct ScanWord {
    std::uint64_t tail;
    std::uint64_t mask;
    std::uint32_t length;
    std::uint32_t index;
  };
  // A word of the block scan: its first and last bytes repeated over a
  // vector, and its bytes padded with zeros with a mask of the ones to check.
  struct BlockWord {
    alignas(16) std::array<std::uint8_t, 16> first;
    alignas(16) std::array<std::uint8_t, 16> last;
    alignas(16) std::array<std::uint8_t, 16> bytes;
    std::uint32_t mask;
    std::uint32_t length;
  };
  static constexpr std::size_t kBlockWordMax = 16;  // longest word the block scan handles
  static constexpr std::size_t kMaxBlockWords = 16;   // most words the block scan handles
  static constexpr std::size_t kRingSize = 256;  // longest word the byte scan handles
  static constexpr std::size_t kBlockScanMax = 1024;  // longest message the block scan takes
  static constexpr std::size_t kPairBits = 0x8081;

  template <bool kLongWords>
  std::size_t scan_bytes(std::string_view message) const noexcept;
  std::size_t scan_blocks(std::string_view message) const noexcept;
  std::size_t search_lowercased(std::string_view lowered) const noexcept;
  std::size_t search_copy(std::string_view message) const noexcept;
  bool contains(std::string_view text, std::size_t word) const noexcept;

  ChatFilterRule rule_;
  // Words from the first empty word on are never tested: the empty word
  // matches every message, so nothing after it can be reported.
  std::size_t searched_ = 0;
  bool byte_scan_ = false;
  bool block_scan_ = false;
  bool long_words_ = false;
  std::vector<ScanWord> scan_words_;  // by list position
  std::vector<BlockWord> block_words_;  // by list position
  // Bit (a << 8 | b) is set when some word ends with bytes a, b: most
  // positions of a message end no word, and this test rules them out.
  std::array<std::uint64_t, (kPairBits + 63) / 64> pair_ends_{};
};

}  // namespace quorvane
