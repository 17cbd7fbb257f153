// The plain way: lower-case a copy of the message, then search it for each
// word in list order. Serves every rule set, including non-ASCII words.
#include <cstring>
#include <memory>

#include "chat_scans.h"
#include "quorvane/lowercase.h"

namespace quorvane::chat {
namespace {

// glibc's memmem (the two-way algorithm) runs in time linear in the text
// and the word, however the word overlaps itself.
std::size_t search_lowercased(const CompiledRule& rule, std::string_view lowered) noexcept {
  for (std::size_t i = 0; i < rule.searched; ++i) {
    const std::string& w = rule.words[i];
    if (::memmem(lowered.data(), lowered.size(), w.data(), w.size()) != nullptr) return i;
  }
  return rule.searched;
}

}  // namespace

std::size_t scan_lowercase_copy(const CompiledRule& rule, std::string_view message) noexcept {
  const std::size_t capacity = max_full_lowercase_size(message.size());
  constexpr std::size_t kInline = 1024;
  if (capacity <= kInline) {
    char buffer[kInline];
    return search_lowercased(rule, {buffer, full_lowercase_into(message, buffer)});
  }
  // Running out of memory here ends the process (operator new cannot
  // return to a noexcept caller).
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  return search_lowercased(rule, {buffer.get(), full_lowercase_into(message, buffer.get())});
}

}  // namespace quorvane::chat
