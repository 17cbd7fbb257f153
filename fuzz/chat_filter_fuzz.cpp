// libFuzzer target: arbitrary bytes into the UTF-8 validator (its block form
// against its sequence-by-sequence form), the chat filter (every search path,
// several rule sets) and the boss catalogue. On valid UTF-8 the lower-casing
// must equal ICU's, and every answer must equal the one computed from ICU's
// lower-cased text; on any input nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "icu_reference.h"
#include "quorvane/boss.h"
#include "quorvane/chat_filter.h"
#include "quorvane/lowercase.h"

namespace {

using quorvane::BossType;
using quorvane::ChatFilterEngine;
using quorvane::ChatFilterRule;
using Strategy = ChatFilterEngine::Strategy;

struct Fixture {
  std::vector<std::vector<std::string>> rules{
      ChatFilterRule{}.blocked_words,
      {"killauraxxhacks", "ki", "aaaaaaaaab", "i", "ak", "x-ray", "Xr", "s"},
      {std::string(40, 'a'), "kk", "k"},
      {"σ", "ς", "i\u0307l", "ñ", "hacks"},
  };
  std::vector<std::pair<std::size_t, ChatFilterEngine>> engines;
  Fixture() {
    for (std::size_t r = 0; r < rules.size(); ++r) {
      for (Strategy s :
           {Strategy::Automatic, Strategy::Vector16, Strategy::ByteScan, Strategy::LowercaseCopy}) {
        engines.emplace_back(r, ChatFilterEngine(ChatFilterRule{rules[r]}, s));
      }
    }
  }
};

const std::pair<std::string_view, BossType::Value> kBosses[] = {
    {"dragon_ancestral", BossType::DragonAncestral},
    {"dragonancestral", BossType::DragonAncestral},
    {"wither_storm", BossType::WitherStorm},
    {"witherstorm", BossType::WitherStorm},
    {"coloso_end", BossType::ColosoEnd},
    {"colosoend", BossType::ColosoEnd},
    {"poseidon", BossType::Poseidon},
    {"zeus", BossType::Zeus},
    {"anubis", BossType::Anubis},
    {"hades", BossType::Hades},
    {"fenrir", BossType::Fenrir},
    {"kraken", BossType::Kraken},
    {"champi", BossType::Champi},
    {"leviatan", BossType::Leviatan},
    {"dragon_negro", BossType::DragonNegro},
    {"dragonnegro", BossType::DragonNegro},
    {"yeti", BossType::Yeti},
    {"golem_obsidiana", BossType::GolemObsidiana},
    {"golemobsidiana", BossType::GolemObsidiana},
    {"minotauro", BossType::Minotauro},
    {"manticora", BossType::Manticora},
    {"ciclope", BossType::Ciclope},
    {"naga", BossType::Naga},
    {"lich", BossType::Lich},
    {"baphomet", BossType::Baphomet},
    {"prometeo", BossType::Prometeo},
    {"dios_corrupto", BossType::DiosCorrupto},
    {"dioscorrupto", BossType::DiosCorrupto},
    {"spartan", BossType::Spartan},
    {"thor", BossType::Thor},
    {"ares", BossType::Ares},
    {"odin", BossType::Odin},
    {"kratos", BossType::Kratos},
    {"loki", BossType::Loki},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture* fixture = new Fixture;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool valid = common::is_valid_utf8(text);
  if (valid != common::utf8_detail::is_valid_scalar(text)) std::abort();
  const std::string ours = quorvane::full_lowercase(text);
  const BossType boss = BossType::from_id(text);
  // The C string entry reads up to the first NUL, in blocks that may start
  // before the string and run past it: the same answer as validating and
  // scanning that prefix.
  const std::string c_string(text);
  const std::string_view prefix(c_string.c_str());
  const bool prefix_valid = common::utf8_detail::is_valid_scalar(prefix);
  for (const auto& [rule, engine] : fixture->engines) {
    const auto expected = prefix_valid ? engine.find_blocked_word(prefix) : std::nullopt;
    if (engine.find_blocked_word_in_c_string(c_string.c_str()) != expected) std::abort();
  }
  if (!valid) {
    for (const auto& [rule, engine] : fixture->engines) (void)engine.inspect_message(text);
    return 0;
  }
  const std::string icu = quorvane::testing::icu_lowercase(text);
  if (ours != icu) std::abort();
  for (const auto& [rule, engine] : fixture->engines) {
    if (engine.inspect_message(text) !=
        quorvane::testing::icu_blocked_word(fixture->rules[rule], text)) {
      std::abort();
    }
  }
  BossType expected = BossType::Unknown;
  for (const auto& [id, value] : kBosses) {
    if (icu == id) expected = value;
  }
  if (boss.value != expected.value) std::abort();
  return 0;
}
