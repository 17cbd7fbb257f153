/*
 * Tests BossType::from_id and is_natural. The first test feeds ids with case changes, spaces,
 * hyphens, Unicode look-alikes, accents, an empty string, cut-short and over-long ids, and
 * trailing NUL or 0xFF bytes. It expects a match only when the letters are the same apart from
 * case and a dropped underscore. The second test walks the whole catalogue in enum order. For each
 * value it checks the value's number, the lower-case id, the upper-case id and the id without its
 * underscore, and whether the value is natural.
 */
#include "quorvane/boss.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(BossType, FromId) {
  struct Case {
    std::string_view id;
    BossType expected;
  };
  const std::string too_long(200, 'A');  // outlives the views in the table
  const Case cases[] = {
      {"ZEUS", BossType::Zeus},
      {"Zeus", BossType::Zeus},
      {"zeus", BossType::Zeus},
      {" zeus", BossType::Unknown},
      {"zeus ", BossType::Unknown},
      {"Dragon_Ancestral", BossType::DragonAncestral},
      {"DRAGONANCESTRAL", BossType::DragonAncestral},
      {"dragon-ancestral", BossType::Unknown},
      {"dragon ancestral", BossType::Unknown},
      {"\u212Araken", BossType::Kraken},  // Kelvin sign lowers to 'k'
      {"l\u0130ch", BossType::Unknown},   // U+0130 lowers to "i" + U+0307
      {"lıch", BossType::Unknown},        // dotless i
      {"ｚｅｕｓ", BossType::Unknown},
      {"leviatán", BossType::Unknown},  // no accent folding
      {"", BossType::Unknown},
      {"unknown", BossType::Unknown},
      {"zeu", BossType::Unknown},
      {"zeuss", BossType::Unknown},
      {std::string_view("zeus\0", 5), BossType::Unknown},
      {"wither_storm", BossType::WitherStorm},
      {"WitherStorm", BossType::WitherStorm},
      {"colosoEND", BossType::ColosoEnd},
      {"coloso_end", BossType::ColosoEnd},
      {"dragon_negro", BossType::DragonNegro},
      {"DragonNegro", BossType::DragonNegro},
      {"golem_obsidiana", BossType::GolemObsidiana},
      {"GOLEMOBSIDIANA", BossType::GolemObsidiana},
      {"dios_corrupto", BossType::DiosCorrupto},
      {"DiosCorrupto", BossType::DiosCorrupto},
      {"dios__corrupto", BossType::Unknown},
      {"_dioscorrupto", BossType::Unknown},
      {"\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A"
       "\u212A",
       BossType::Unknown},
      {too_long, BossType::Unknown},
      {"invalid\xFF", BossType::Unknown},
  };
  for (const Case& c : cases) {
    // Streaming c.id into the failure message names the id that failed; the loop goes on through
    // the other cases.
    EXPECT_EQ(BossType::from_id(c.id).value, c.expected.value) << c.id;
  }
}

// Every value: its number, its identifiers (with the underscore dropped where
// it has one, and in capitals) and whether it is natural.
TEST(BossType, CatalogueAndNaturalTest) {
  struct Entry {
    BossType::Value value;
    const char* id;
  };
  const Entry entries[] = {
      {BossType::DragonAncestral, "dragon_ancestral"},
      {BossType::WitherStorm, "wither_storm"},
      {BossType::ColosoEnd, "coloso_end"},
      {BossType::Poseidon, "poseidon"},
      {BossType::Zeus, "zeus"},
      {BossType::Anubis, "anubis"},
      {BossType::Hades, "hades"},
      {BossType::Fenrir, "fenrir"},
      {BossType::Kraken, "kraken"},
      {BossType::Champi, "champi"},
      {BossType::Leviatan, "leviatan"},
      {BossType::DragonNegro, "dragon_negro"},
      {BossType::Yeti, "yeti"},
      {BossType::GolemObsidiana, "golem_obsidiana"},
      {BossType::Minotauro, "minotauro"},
      {BossType::Manticora, "manticora"},
      {BossType::Ciclope, "ciclope"},
      {BossType::Naga, "naga"},
      {BossType::Lich, "lich"},
      {BossType::Baphomet, "baphomet"},
      {BossType::Prometeo, "prometeo"},
      {BossType::DiosCorrupto, "dios_corrupto"},
      {BossType::Spartan, "spartan"},
      {BossType::Thor, "thor"},
      {BossType::Ares, "ares"},
      {BossType::Odin, "odin"},
      {BossType::Kratos, "kratos"},
      {BossType::Loki, "loki"},
  };
  int underscored = 0;
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    const Entry& e = entries[i];
    // The table must follow enum order, so position i is the value's number: DragonAncestral is 0
    // and Loki is 27.
    EXPECT_EQ(static_cast<std::size_t>(e.value), i);
    std::string id = e.id;
    EXPECT_EQ(BossType::from_id(id).value, e.value) << id;
    std::string upper = id;
    // Upper-cases ASCII only by subtracting 32 (for example 'z' 122 becomes 'Z' 90), so
    // underscores stay as they are.
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    EXPECT_EQ(BossType::from_id(upper).value, e.value) << upper;
    // Only the first underscore is erased. Each id in the table has at most one.
    if (const auto at = id.find('_'); at != std::string::npos) {
      ++underscored;
      id.erase(at, 1);
      EXPECT_EQ(BossType::from_id(id).value, e.value) << id;
    }
    // Positions 0, 1 and 21 are DragonAncestral, WitherStorm and DiosCorrupto. Only these three
    // are expected to be non-natural.
    const bool natural = i != 0 && i != 1 && i != 21;
    EXPECT_EQ(BossType(e.value).is_natural(), natural) << e.id;
  }
  // Six ids carry an underscore: dragon_ancestral, wither_storm, coloso_end, dragon_negro,
  // golem_obsidiana and dios_corrupto. The count confirms that the underscore-free spelling was
  // checked for each of them.
  EXPECT_EQ(underscored, 6);
  // Unknown comes right after the 28 catalogue values, numbered 0 to 27.
  EXPECT_EQ(static_cast<int>(BossType::Unknown), 28);
  EXPECT_FALSE(BossType(BossType::Unknown).is_natural());
}

}  // namespace
}  // namespace quorvane
