// CHAT_FILTER and the chat filter export.
#include "common/once_cell.h"
#include "common/owned_string.h"
#include "common/utf8.h"
#include "quorvane/chat_filter.h"
#include "quorvane_ffi.h"

namespace {
// Built with the default rule set by the first inspection, never destroyed.
common::OnceCell<quorvane::ChatFilterEngine> CHAT_FILTER;
}  // namespace

extern "C" char* quorvane_chat_filter_inspect(const char* message) noexcept {
  const auto text = common::utf8_arg(message);
  if (!text) return nullptr;
  const auto& engine = CHAT_FILTER.get([] { return new quorvane::ChatFilterEngine(quorvane::ChatFilterRule{}); });
  const auto word = engine.find_blocked_word(*text);
  return word ? common::to_owned_c_string(*word) : nullptr;
}
