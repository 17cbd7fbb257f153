// The chat filter beside an ICU-based filter doing the same job: UTF-8 to
// UTF-16, root-locale u_strToLower, back to UTF-8, then the four searches in
// list order. Every benchmark runs over the same corpus of chat lines; the
// figure to compare is the time per message (1 / items_per_second).
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_corpus.h"
#include "quorvane/chat_filter.h"

namespace {

// Builds the shared corpus on first call (10,000 lines, seed 2024). It is heap-allocated and never
// freed, so it is never destroyed at exit and every benchmark scans the same lines.
const std::vector<std::string>& corpus() {
  static const auto* lines = new std::vector<std::string>(quorvane::testing::make_chat_corpus(10000, 2024));
  return *lines;
}

// Copies the blocked words from a default ChatFilterRule, so the ICU filters search the same words
// in the same order.
const std::vector<std::string> kWords = quorvane::ChatFilterRule{}.blocked_words;

// The straightforward ICU filter: fresh buffers for every message.
std::optional<std::string> icu_inspect(std::string_view message) {
  UErrorCode status = U_ZERO_ERROR;
  // Each UTF-8 byte yields at most one UTF-16 unit, so a buffer of message.size() units always
  // holds the conversion.
  std::u16string utf16(message.size(), u'\0');
  int32_t length16 = 0;
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length16, message.data(),
                static_cast<int32_t>(message.size()), &status);
  // Lowercasing can lengthen the text. In that case ICU reports U_BUFFER_OVERFLOW_ERROR with the
  // needed length, and the block below clears the status and retries at that size.
  std::u16string lower(static_cast<std::size_t>(length16), u'\0');
  int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(), length16,
                                      "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    lower.resize(static_cast<std::size_t>(lower_length));
    lower_length = u_strToLower(lower.data(), lower_length, utf16.data(), length16, "", &status);
  }
  // A UTF-16 unit becomes at most 3 UTF-8 bytes (a surrogate pair's 2 units become 4), so three
  // times lower_length is enough.
  std::string lowered(static_cast<std::size_t>(lower_length) * 3, '\0');
  int32_t length8 = 0;
  u_strToUTF8(lowered.data(), static_cast<int32_t>(lowered.size()), &length8, lower.data(), lower_length,
              &status);
  // The same status runs through every call, so a failure at any step, such as invalid UTF-8, ends
  // here as no hit.
  if (U_FAILURE(status)) return std::nullopt;
  lowered.resize(static_cast<std::size_t>(length8));
  // The first word in list order that occurs wins, not the earliest match in the message.
  for (const std::string& word : kWords) {
    if (lowered.find(word) != std::string::npos) return word;
  }
  return std::nullopt;
}

// The same with buffers kept from one message to the next: ICU's own cost.
std::optional<std::string> icu_inspect_reused(std::string_view message) {
  // Thread-local buffers keep their capacity between messages, so after the first few calls resize
  // rarely allocates.
  thread_local std::u16string utf16, lower;
  thread_local std::string lowered;
  UErrorCode status = U_ZERO_ERROR;
  utf16.resize(message.size());
  int32_t length16 = 0;
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length16, message.data(),
                static_cast<int32_t>(message.size()), &status);
  // Sizing this buffer at three times the input up front leaves no retry path.
  lower.resize(static_cast<std::size_t>(length16) * 3);
  const int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(),
                                            length16, "", &status);
  lowered.resize(static_cast<std::size_t>(lower_length) * 3);
  int32_t length8 = 0;
  u_strToUTF8(lowered.data(), static_cast<int32_t>(lowered.size()), &length8, lower.data(), lower_length,
              &status);
  if (U_FAILURE(status)) return std::nullopt;
  // The buffer can still hold longer text from an earlier message, so the search is limited to the
  // length8 bytes just written.
  const std::string_view view(lowered.data(), static_cast<std::size_t>(length8));
  for (const std::string& word : kWords) {
    if (view.find(word) != std::string_view::npos) return word;
  }
  return std::nullopt;
}

// Each benchmark iteration inspects the whole corpus. Items processed is therefore iterations
// times lines, and hit_share is hits per message: 200 hits over one pass of 10,000 lines gives
// 0.02.
template <class Inspect>
void run(benchmark::State& state, Inspect inspect) {
  const auto& lines = corpus();
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      const auto word = inspect(line);
      hits += word.has_value();
      // Keeps the result observable so the inspect call cannot be dropped.
      benchmark::DoNotOptimize(word);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * lines.size());
}

void BM_ChatFilter(benchmark::State& state) {
  const quorvane::ChatFilterEngine engine;
  run(state, [&](std::string_view m) { return engine.inspect_message(m); });
}
BENCHMARK(BM_ChatFilter);

void BM_ChatFilter_ByteScanOnly(benchmark::State& state) {
  // The same engine with the ByteScan strategy forced.
  const quorvane::ChatFilterEngine engine({}, quorvane::ChatFilterEngine::Strategy::ByteScan);
  run(state, [&](std::string_view m) { return engine.inspect_message(m); });
}
BENCHMARK(BM_ChatFilter_ByteScanOnly);

void BM_ChatFilter_LowercaseCopy(benchmark::State& state) {
  // The same engine with the LowercaseCopy strategy forced.
  const quorvane::ChatFilterEngine engine({}, quorvane::ChatFilterEngine::Strategy::LowercaseCopy);
  run(state, [&](std::string_view m) { return engine.inspect_message(m); });
}
BENCHMARK(BM_ChatFilter_LowercaseCopy);

// ICU baseline with fresh buffers per message.
void BM_IcuBaseline(benchmark::State& state) { run(state, icu_inspect); }
BENCHMARK(BM_IcuBaseline);

// ICU baseline with reused buffers, isolating ICU's conversion cost from allocation.
void BM_IcuBaseline_ReusedBuffers(benchmark::State& state) { run(state, icu_inspect_reused); }
BENCHMARK(BM_IcuBaseline_ReusedBuffers);

}  // namespace

BENCHMARK_MAIN();
