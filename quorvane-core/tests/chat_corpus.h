// A reproducible corpus of chat lines like those of a Spanish-speaking game
// server: mostly short ASCII lines, some accented Spanish, some with §
// colour codes, a few long spam lines, about 2% holding a blocked word in
// mixed case and a few written with the Kelvin sign.
#pragma once

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// Builds `count` lines from a Mersenne Twister seeded with `seed`, so the same pair always gives
// the same corpus. Each line draws a kind in 0..999, and the kind picks the line's shape.
inline std::vector<std::string> make_chat_corpus(std::size_t count, unsigned seed) {
  static constexpr std::array<std::string_view, 64> kAscii{
      "hola",   "alguien", "tiene",     "hierro", "vendo",   "compro", "diamantes", "spawn",
      "tp",     "gg",      "lol",       "xd",     "jaja",    "casa",   "donde",     "esta",
      "el",     "la",      "que",       "bro",    "me",      "ayudas", "con",       "la",
      "granja", "de",      "creepers",  "ok",     "vale",    "ya",     "voy",       "al",
      "nether", "pvp",     "ahora",     "quien",  "quiere",  "hacer",  "una",       "party",
      "mi",     "base",    "por",       "favor",  "gracias", "crack",  "dame",      "tu",
      "pico",   "de",      "netherite", "kit",    "raid",    "aldea",  "end",       "portal",
      "mods",   "server",  "lag",       "buenas", "noches",  "admin",  "hack",      "dup"};
  static constexpr std::array<std::string_view, 16> kAccented{
      "¿dónde",   "está", "señor", "mañana", "también", "aquí",    "¡vamos!", "canción",
      "pingüino", "sí",   "más",   "qué",    "año",     "difícil", "rápido",  "niño"};
  static constexpr std::array<std::string_view, 8> kColours{"§a", "§c", "§l", "§e",
                                                            "§6", "§b", "§r", "§k"};
  static constexpr std::array<std::string_view, 12> kBlocked{
      "HaCkS",    "hacks",    "DUPE",     "Dupe",  "xRay",          "XRAY",
      "KillAura", "KILLAURA", "hackshop", "dupeo", "\u212Aillaura", "usa xray"};
  static constexpr std::array<std::string_view, 4> kSpam{
      "COMPRA EN MI TIENDA ", "vota por el server!! ", "§c§lOFERTA§r rangos baratos ",
      "jajajajajaja "};

  std::mt19937 rng(seed);
  auto pick = [&](auto& list) { return list[rng() % list.size()]; };
  std::vector<std::string> corpus;
  corpus.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Kinds 0–7 (0.8%) are spam. Kinds 8–107 (10%) start with a colour code. Kinds 108–257 (15%)
    // mix in accented words. Kinds 258–277 (2%) get a blocked word, and kinds 278–282 (0.5%) get
    // the Kelvin ending. All other kinds are plain ASCII words.
    const unsigned kind = rng() % 1000;
    std::string line;
    if (kind < 8) {  // spam, 200 to 500 bytes
      const std::size_t target = 200 + rng() % 301;
      while (line.size() < target) line += pick(kSpam);
      // Cutting to target can split a multi-byte character, such as the "§" (0xC2 0xA7) in the
      // third spam piece. The next loop removes trailing continuation bytes, then a leftover lead
      // byte, so the line stays valid UTF-8. It may also drop the last whole character.
      line.resize(target);
      while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
        line.pop_back();
      if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
      corpus.push_back(std::move(line));
      continue;
    }
    if (kind < 108) line += pick(kColours);
    // The target is 10 to 120 bytes. Words are added until the line reaches it, so the last word
    // can run past the target.
    const std::size_t target = 10 + rng() % 111;
    const bool accented = kind >= 108 && kind < 258;
    const bool blocked = kind >= 258 && kind < 278;
    const bool kelvin = kind >= 278 && kind < 283;
    while (line.size() < target) {
      std::string word(accented && rng() % 3 == 0 ? pick(kAccented) : pick(kAscii));
      // Capitalises the first byte of about one word in eight, but only when that byte is
      // 'a'..'z'. An accented word's leading byte stays as it is.
      if (rng() % 8 == 0)
        word[0] = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
      if (!line.empty() && line.back() != ' ') line += ' ';
      line += word;
    }
    // The blocked word goes at the start or the end, followed by a space. It is added after the
    // target length is reached, so these lines run longer.
    if (blocked) line.insert(rng() % 2 ? 0 : line.size(), std::string(pick(kBlocked)) + " ");
    // Appends " o" followed by the Kelvin sign, which lowers to "ok".
    if (kelvin) line += " o\u212A";
    corpus.push_back(std::move(line));
  }
  return corpus;
}

}  // namespace quorvane::testing
