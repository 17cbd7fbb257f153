// The catalogue of the host's custom bosses, keyed by text identifier.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane {

struct BossType {
  // The numbers are fixed: the host and the natural test rely on them.
  enum Value : std::uint8_t {
    DragonAncestral = 0,
    WitherStorm = 1,
    ColosoEnd = 2,
    Poseidon = 3,
    Zeus = 4,
    Anubis = 5,
    Hades = 6,
    Fenrir = 7,
    Kraken = 8,
    Champi = 9,
    Leviatan = 10,
    DragonNegro = 11,
    Yeti = 12,
    GolemObsidiana = 13,
    Minotauro = 14,
    Manticora = 15,
    Ciclope = 16,
    Naga = 17,
    Lich = 18,
    Baphomet = 19,
    Prometeo = 20,
    DiosCorrupto = 21,
    Spartan = 22,
    Thor = 23,
    Ares = 24,
    Odin = 25,
    Kratos = 26,
    Loki = 27,
    Unknown = 28,
  };

  constexpr BossType(Value v) noexcept : value(v) {}  // NOLINT: implicit by design

  // The boss whose identifier equals the text after Unicode full
  // lower-casing, compared over its whole length; Unknown for anything else.
  static BossType from_id(std::string_view id) noexcept;

  // Summoned bosses (the ancestral dragon, the wither storm, the corrupt god)
  // and unknown identifiers are not natural.
  constexpr bool is_natural() const noexcept {
    return value != DragonAncestral && value != WitherStorm && value != DiosCorrupto &&
           value != Unknown;
  }

  friend constexpr bool operator==(BossType, BossType) = default;

  Value value;
};

}  // namespace quorvane
