/*
 * Compiles the rule's blocked words once, with the chosen strategy, into a CompiledRule whose
 * kernel pointers do the scanning. Each lookup runs a kernel and maps the list position it returns
 * back to the stored word.
 */
#include "quorvane/chat_filter.h"

#include "chat_compiled_rule.h"

namespace quorvane {

// compile_rule reads the member rule_, not the moved-from parameter, so rule_ must be declared
// before compiled_.
ChatFilterEngine::ChatFilterEngine(ChatFilterRule rule, Strategy strategy)
    : rule_(std::move(rule)),
      compiled_(std::make_unique<const chat::CompiledRule>(
          chat::compile_rule(rule_.blocked_words, strategy))) {}

ChatFilterEngine::~ChatFilterEngine() = default;
ChatFilterEngine::ChatFilterEngine(ChatFilterEngine&&) noexcept = default;
ChatFilterEngine& ChatFilterEngine::operator=(ChatFilterEngine&&) noexcept = default;

std::optional<std::string> ChatFilterEngine::inspect_message(std::string_view message) const {
  const auto word = find_blocked_word(message);
  if (!word) return std::nullopt;
  // The copy stays valid after the engine is gone.
  return std::string(*word);
}

std::optional<std::string_view> ChatFilterEngine::find_blocked_word(
    std::string_view message) const noexcept {
  const std::size_t found = compiled_->kernel(*compiled_, message);
  // The scans report `searched` for no match; when an empty word stands at
  // that position it matches every message.
  if (found == rule_.blocked_words.size()) return std::nullopt;
  // The view points into rule_, so it lives only as long as this engine.
  return std::string_view(rule_.blocked_words[found]);
}

std::optional<std::string_view> ChatFilterEngine::find_blocked_word_in_c_string(
    const char* message) const noexcept {
  if (message == nullptr) return std::nullopt;
  const std::size_t found = compiled_->c_string_kernel(*compiled_, message);
  // A message that is not well-formed UTF-8 yields no match, the same as a clean one.
  if (found == chat::kNotUtf8 || found == rule_.blocked_words.size()) return std::nullopt;
  return std::string_view(rule_.blocked_words[found]);
}

bool ChatFilterEngine::uses_byte_scan() const noexcept { return compiled_->byte_scan; }

std::string_view ChatFilterEngine::scan_name() const noexcept { return compiled_->kernel_name; }

}  // namespace quorvane
