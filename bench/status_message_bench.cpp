// The server status message per call: through the library export (render,
// copy to an owned C string, release), the engine alone (std::string), and
// snprintf producing the same text, into a stack buffer and as an owned copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quorvane/status_report.h"
#include "quorvane_ffi.h"

namespace {

// One set of inputs shared by every variant, so all four produce the same text.
constexpr double kTps1 = 19.87, kTps5 = 19.5, kTps15 = 18.234;
constexpr std::uint64_t kUsed = 4096, kMax = 8192;
constexpr std::uint32_t kSlots = 50;

// Fixed inputs: a finite tick rate in the Excelente band and no players, which
// is what the export always renders.
int format_with_snprintf(char* out, std::size_t size, double tps1, double tps5, double tps15,
                         std::uint64_t used, std::uint64_t max, std::uint32_t slots) {
  // The band label, the 0-player count and the empty-list sentence are fixed here. The 64-bit
  // values are cast to match %llu. The return value is the text length without the terminator,
  // which the owned copy relies on.
  return std::snprintf(out, size,
                       "📊 **Estado del Servidor Brimvale (Motor Vorn)**\n"
                       "• **Rendimiento:** %s\n"
                       "• **TPS (1m / 5m / 15m):** `%.2f` | `%.2f` | `%.2f`\n"
                       "• **Memoria RAM:** `%llu MB / %llu MB`\n"
                       "• **Jugadores Conectados:** `0 / %u` \n"
                       "👥 **Lista:** *No hay jugadores conectados en este momento.*",
                       "🟢 Excelente", tps1, tps5, tps15, static_cast<unsigned long long>(used),
                       static_cast<unsigned long long>(max), slots);
}

// Renders through the export with 0 players and compares the result byte for byte with the
// snprintf text. On a mismatch it prints both and aborts, so no timing is reported for differing
// output.
void check_same_text() {
  char expected[1024];
  format_with_snprintf(expected, sizeof expected, kTps1, kTps5, kTps15, kUsed, kMax, kSlots);
  char* actual = quorvane_format_tps_message(kUsed, kMax, 0, kSlots, kTps1, kTps5, kTps15);
  if (std::strcmp(actual, expected) != 0) {
    std::fprintf(stderr, "the baseline does not produce the same text:\n%s\n---\n%s\n", expected,
                 actual);
    std::abort();
  }
  quorvane_free_string(actual);
}

// The check runs once per benchmark run, outside the timed loop. Each iteration then measures one
// allocation by the export and its release.
void BM_export_format_tps_message(benchmark::State& state) {
  check_same_text();
  for (auto _ : state) {
    char* text = quorvane_format_tps_message(kUsed, kMax, 0, kSlots, kTps1, kTps5, kTps15);
    benchmark::DoNotOptimize(text);
    quorvane_free_string(text);
  }
}

void BM_engine_build_discord_status_message(benchmark::State& state) {
  const quorvane::ServerStatusReport report{kTps1, kTps5, kTps15, kUsed, kMax, {}, kSlots};
  for (auto _ : state) {
    // Each iteration builds and destroys a new std::string.
    std::string text = quorvane::build_discord_status_message(report);
    benchmark::DoNotOptimize(text.data());
  }
}

// The buffer is reused across iterations. ClobberMemory makes the writes count as observed.
void BM_snprintf_stack_buffer(benchmark::State& state) {
  char text[1024];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        format_with_snprintf(text, sizeof text, kTps1, kTps5, kTps15, kUsed, kMax, kSlots));
    benchmark::ClobberMemory();
  }
}

void BM_snprintf_owned_copy(benchmark::State& state) {
  for (auto _ : state) {
    char text[1024];
    const int length =
        format_with_snprintf(text, sizeof text, kTps1, kTps5, kTps15, kUsed, kMax, kSlots);
    // length + 1 leaves room for the terminator, which memcpy copies with the text. This adds the
    // owned-string cost of the export on top of snprintf.
    char* owned = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    std::memcpy(owned, text, static_cast<std::size_t>(length) + 1);
    benchmark::DoNotOptimize(owned);
    std::free(owned);
  }
}

}  // namespace

BENCHMARK(BM_export_format_tps_message);
BENCHMARK(BM_engine_build_discord_status_message);
BENCHMARK(BM_snprintf_stack_buffer);
BENCHMARK(BM_snprintf_owned_copy);

BENCHMARK_MAIN();
