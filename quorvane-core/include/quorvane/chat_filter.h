// The chat filter: does a message, lower-cased with the Unicode full
// lower-case mapping, contain one of a fixed list of blocked words?
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

namespace chat {
struct CompiledRule;
}

class ChatFilterEngine {
 public:
  // How messages are searched. All give the same answers. Every scan but
  // LowercaseCopy needs every word to be ASCII (up to 256 bytes long); for
  // other rule sets LowercaseCopy serves. Decided once, at construction.
  enum class Strategy {
    // The widest block scan the CPU offers (32 positions at a time with
    // AVX2, else 16) when the rule has at most 16 words of at most 32 bytes;
    // else ByteScan.
    Automatic,
    // The sixteen-position block scan on every CPU (SSE2, NEON or plain
    // C++), under the same limits; else ByteScan.
    Vector16,
    // One pass over the message's bytes that reads them as its lower-cased
    // copy would read to an ASCII word. Any message.
    ByteScan,
    // Lower-case a copy of the message, then search it word by word.
    LowercaseCopy,
  };

  explicit ChatFilterEngine(ChatFilterRule rule = {}, Strategy strategy = Strategy::Automatic);
  ~ChatFilterEngine();
  ChatFilterEngine(ChatFilterEngine&&) noexcept;
  ChatFilterEngine& operator=(ChatFilterEngine&&) noexcept;

  // The first blocked word (in list order) that occurs anywhere in the
  // lower-cased message, copied as stored; nothing when none occurs.
  std::optional<std::string> inspect_message(std::string_view message) const;

  // The same answer as a view of the stored word. Allocates nothing when a
  // scan other than LowercaseCopy serves the rule set and the message is
  // below 1 KiB.
  std::optional<std::string_view> find_blocked_word(std::string_view message) const noexcept;

  // find_blocked_word for a NUL-terminated message, as a C caller hands it
  // over; nothing also when `message` is null or not valid UTF-8. With the
  // AVX2 scan, a message up to 256 bytes is measured, validated and copied
  // into a padded buffer for the scan in one pass; that path is there for
  // speed alone (find_blocked_word gives the same answer). It reads whole
  // aligned 32-byte blocks, so up to 31 bytes before the message and 31
  // after its NUL, never into a page the message does not touch; those
  // bytes do not change the answer.
  std::optional<std::string_view> find_blocked_word_in_c_string(const char* message) const noexcept;

  const ChatFilterRule& rule() const noexcept { return rule_; }
  // Whether the byte-level scans serve this rule set: every word it tests is
  // ASCII and the strategy is not LowercaseCopy.
  bool uses_byte_scan() const noexcept;
  // The scan serving this rule set: "vector32-avx2", "vector16", "byte-scan"
  // or "lowercase-copy".
  std::string_view scan_name() const noexcept;

 private:
  ChatFilterRule rule_;
  std::unique_ptr<const chat::CompiledRule> compiled_;
};

}  // namespace quorvane
