// The chat filter beside an ICU-based filter doing the same job: UTF-8 to
// UTF-16, root-locale u_strToLower, back to UTF-8, then the four searches in
// list order. The figure to compare is the time per message
// (1 / items_per_second) of BM_Export against BM_IcuBaseline on one corpus.
//
// BM_Export goes through the library's exported C function, as the host
// does: argument intake (length, UTF-8 validation), the engine, the copy of a
// found word and its release with quorvane_free_string. The BM_Engine_*
// benchmarks call the engine with each of its scans directly.
//
// Two corpora: "server" (100,000 lines resembling a Spanish-speaking server:
// 35% with non-ASCII text, 10% with colour codes, 3% spam, 2% blocked words,
// 0.1% evasions; see server_chat_corpus.h) and "basic" (10,000 mostly ASCII
// lines, the first corpus this benchmark used). Counters describe the corpus:
// bytes per line, the shares of lines with non-ASCII bytes, with a colour
// code, and with a blocked word found.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "chat_corpus.h"
#include "quorvane/chat_filter.h"
#include "quorvane_ffi.h"
#include "server_chat_corpus.h"

namespace {

struct Corpus {
  std::vector<std::string> lines;
  double mean_bytes = 0;
  double non_ascii_share = 0;
  double colour_share = 0;
};

Corpus describe(std::vector<std::string> lines) {
  Corpus c;
  std::size_t bytes = 0, non_ascii = 0, colour = 0;
  for (const std::string& line : lines) {
    bytes += line.size();
    non_ascii += std::any_of(line.begin(), line.end(), [](char b) { return (b & 0x80) != 0; });
    colour += line.find("\u00A7") != std::string::npos;
  }
  const auto n = static_cast<double>(lines.size());
  c.mean_bytes = static_cast<double>(bytes) / n;
  c.non_ascii_share = static_cast<double>(non_ascii) / n;
  c.colour_share = static_cast<double>(colour) / n;
  c.lines = std::move(lines);
  return c;
}

const Corpus& server_corpus() {
  static const auto* corpus =
      new Corpus(describe(quorvane::testing::make_server_chat_corpus(100000, 2025)));
  return *corpus;
}

const Corpus& basic_corpus() {
  static const auto* corpus =
      new Corpus(describe(quorvane::testing::make_chat_corpus(10000, 2024)));
  return *corpus;
}

const std::vector<std::string> kWords = quorvane::ChatFilterRule{}.blocked_words;

// The straightforward ICU filter: fresh buffers for every message.
bool icu_inspect(const std::string& message) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string utf16(message.size(), u'\0');
  int32_t length16 = 0;
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length16, message.data(),
                static_cast<int32_t>(message.size()), &status);
  std::u16string lower(static_cast<std::size_t>(length16), u'\0');
  int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()),
                                      utf16.data(), length16, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    lower.resize(static_cast<std::size_t>(lower_length));
    lower_length = u_strToLower(lower.data(), lower_length, utf16.data(), length16, "", &status);
  }
  std::string lowered(static_cast<std::size_t>(lower_length) * 3, '\0');
  int32_t length8 = 0;
  u_strToUTF8(lowered.data(), static_cast<int32_t>(lowered.size()), &length8, lower.data(),
              lower_length, &status);
  if (U_FAILURE(status)) return false;
  lowered.resize(static_cast<std::size_t>(length8));
  for (const std::string& word : kWords) {
    if (lowered.find(word) != std::string::npos) {
      std::string found = word;  // the copy the host would receive
      benchmark::DoNotOptimize(found);
      return true;
    }
  }
  return false;
}

// The same with buffers kept from one message to the next: ICU's own cost.
bool icu_inspect_reused(const std::string& message) {
  thread_local std::u16string utf16, lower;
  thread_local std::string lowered;
  UErrorCode status = U_ZERO_ERROR;
  utf16.resize(message.size());
  int32_t length16 = 0;
  u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length16, message.data(),
                static_cast<int32_t>(message.size()), &status);
  lower.resize(static_cast<std::size_t>(length16) * 3);
  const int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()),
                                            utf16.data(), length16, "", &status);
  lowered.resize(static_cast<std::size_t>(lower_length) * 3);
  int32_t length8 = 0;
  u_strToUTF8(lowered.data(), static_cast<int32_t>(lowered.size()), &length8, lower.data(),
              lower_length, &status);
  if (U_FAILURE(status)) return false;
  const std::string_view view(lowered.data(), static_cast<std::size_t>(length8));
  for (const std::string& word : kWords) {
    if (view.find(word) != std::string_view::npos) return true;
  }
  return false;
}

bool export_inspect(const std::string& message) {
  char* word = quorvane_chat_filter_inspect(message.c_str());
  benchmark::DoNotOptimize(word);
  if (word == nullptr) return false;
  quorvane_free_string(word);
  return true;
}

template <class Inspect>
void run(benchmark::State& state, const Corpus& corpus, Inspect inspect) {
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const std::string& line : corpus.lines) hits += inspect(line);
  }
  const auto messages =
      static_cast<double>(state.iterations()) * static_cast<double>(corpus.lines.size());
  state.SetItemsProcessed(static_cast<int64_t>(messages));
  state.counters["hit_share"] = static_cast<double>(hits) / messages;
  state.counters["bytes_per_line"] = corpus.mean_bytes;
  state.counters["non_ascii_share"] = corpus.non_ascii_share;
  state.counters["colour_share"] = corpus.colour_share;
}

void BM_Export(benchmark::State& state, const Corpus& (*corpus)()) {
  run(state, corpus(), export_inspect);
}
void BM_IcuBaseline(benchmark::State& state, const Corpus& (*corpus)()) {
  run(state, corpus(), icu_inspect);
}
void BM_IcuBaseline_ReusedBuffers(benchmark::State& state, const Corpus& (*corpus)()) {
  run(state, corpus(), icu_inspect_reused);
}

void BM_Engine(benchmark::State& state, const Corpus& (*corpus)(),
               quorvane::ChatFilterEngine::Strategy strategy) {
  const quorvane::ChatFilterEngine engine({}, strategy);
  state.SetLabel(std::string(engine.scan_name()));
  run(state, corpus(),
      [&](const std::string& m) { return engine.find_blocked_word(m).has_value(); });
}

using Strategy = quorvane::ChatFilterEngine::Strategy;

BENCHMARK_CAPTURE(BM_Export, server, server_corpus);
BENCHMARK_CAPTURE(BM_IcuBaseline, server, server_corpus);
BENCHMARK_CAPTURE(BM_IcuBaseline_ReusedBuffers, server, server_corpus);
BENCHMARK_CAPTURE(BM_Engine, server_automatic, server_corpus, Strategy::Automatic);
BENCHMARK_CAPTURE(BM_Engine, server_vector16, server_corpus, Strategy::Vector16);
BENCHMARK_CAPTURE(BM_Engine, server_byte_scan, server_corpus, Strategy::ByteScan);
BENCHMARK_CAPTURE(BM_Engine, server_lowercase_copy, server_corpus, Strategy::LowercaseCopy);

BENCHMARK_CAPTURE(BM_Export, basic, basic_corpus);
BENCHMARK_CAPTURE(BM_IcuBaseline, basic, basic_corpus);
BENCHMARK_CAPTURE(BM_IcuBaseline_ReusedBuffers, basic, basic_corpus);
BENCHMARK_CAPTURE(BM_Engine, basic_automatic, basic_corpus, Strategy::Automatic);
BENCHMARK_CAPTURE(BM_Engine, basic_vector16, basic_corpus, Strategy::Vector16);
BENCHMARK_CAPTURE(BM_Engine, basic_byte_scan, basic_corpus, Strategy::ByteScan);
BENCHMARK_CAPTURE(BM_Engine, basic_lowercase_copy, basic_corpus, Strategy::LowercaseCopy);

}  // namespace

BENCHMARK_MAIN();
