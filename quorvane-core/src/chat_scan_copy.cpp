// The plain way: lower-case a copy of the message, then search it for each
// word in list order. Serves every rule set, including non-ASCII words.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "chat_scans.h"
#include "quorvane/lowercase.h"

namespace quorvane::chat {
namespace {

#if defined(_WIN32)
// Windows' C library has no memmem: Knuth-Morris-Pratt, linear in the text
// and the word like memmem, however the word overlaps itself.
bool contains(std::string_view text, std::string_view word) noexcept {
  if (word.empty()) return true;
  // Running out of memory here ends the process (see below).
  std::vector<std::size_t> border(word.size(), 0);
  for (std::size_t i = 1, k = 0; i < word.size(); ++i) {
    while (k > 0 && word[i] != word[k]) k = border[k - 1];
    if (word[i] == word[k]) ++k;
    border[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != word[k]) k = border[k - 1];
    if (text[i] == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}
#else
// glibc's and musl's memmem (the two-way algorithm) run in time linear in
// the text and the word, however the word overlaps itself.
bool contains(std::string_view text, std::string_view word) noexcept {
  return ::memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}
#endif

std::size_t search_lowercased(const CompiledRule& rule, std::string_view lowered) noexcept {
  for (std::size_t i = 0; i < rule.searched; ++i) {
    if (contains(lowered, rule.words[i])) return i;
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
