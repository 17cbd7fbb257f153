/*
 * Maps a text identifier to a boss by fully lower-casing it into a stack buffer and comparing the
 * result with a fixed table of accepted spellings, where the two-word bosses accept both an
 * underscore form and a joined form. Any text not in the table, including any text too long to
 * lower-case to an entry, gives Unknown.
 */
#include "quorvane/boss.h"

#include <array>
#include <utility>

#include "quorvane/lowercase.h"

namespace quorvane {
namespace {

// Every identifier appears once, so the order of entries does not change any answer.
constexpr std::array<std::pair<std::string_view, BossType::Value>, 34> kIdentifiers{{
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
}};

// Must stay the length of the longest identifier above, since the length check and the buffer size
// both derive from it.
constexpr std::size_t kLongestIdentifier = 16;  // "dragon_ancestral"

}  // namespace

BossType BossType::from_id(std::string_view id) noexcept {
  // No code point lower-cases to less than a third of its UTF-8 length (the
  // Kelvin sign, three bytes, to 'k' is the extreme), so longer texts cannot
  // lower-case to a catalogue identifier.
  if (id.size() > 3 * kLongestIdentifier) return Unknown;
  // Sized for the longest input the check above lets through, 48 bytes.
  char buffer[max_full_lowercase_size(3 * kLongestIdentifier)];
  const std::string_view lowered(buffer, full_lowercase_into(id, buffer));
  // A linear search: for example "Wither_Storm" lowers to "wither_storm" and returns WitherStorm,
  // while "wither storm" matches nothing and falls through to Unknown.
  for (const auto& [text, value] : kIdentifiers) {
    if (lowered == text) return value;
  }
  return Unknown;
}

}  // namespace quorvane
