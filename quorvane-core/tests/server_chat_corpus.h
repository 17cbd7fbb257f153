// A reproducible day of chat on a busy Spanish-speaking game server, from a
// seed. Each line is drawn as one of these kinds (shares of all lines):
//
//   3%    spam, 200 to 500 bytes of repeated offers, some with colour codes;
//   2%    a blocked word in mixed case ("hAcKs", "DUPE", "KiLlAuRa"), alone,
//         inside a longer word or beside other words;
//   0.1%  evasions: the Kelvin sign U+212A for a 'k', the dotted capital I
//         U+0130 for an 'i', or letters spaced apart;
//   the rest ordinary lines, 2 to 140 bytes, mostly short.
//
// Independently of the kind, 35% of the non-spam lines hold non-ASCII text:
// accented Spanish (70% of those), emoji (25%, among them some whose UTF-8
// starts with 0xE2 like U+2764 and U+2026) or a Greek line with final sigma
// (5%). 7% of the non-spam lines start with § colour codes, some with more
// inside; with the spam about 10% of all lines hold colour codes. Ordinary
// Spanish is written with and without accents, sometimes capitalised or
// shouted. The mean line is about 55 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// Builds count lines from the seed alone, so equal arguments give equal corpora. Each line only
// continues the one generator, so the corpus for a smaller count is the start of the corpus for a
// larger count with the same seed.
inline std::vector<std::string> make_server_chat_corpus(std::size_t count, std::uint32_t seed) {
  // Lower-case ASCII words for ordinary lines. "hack" and "dup" are near misses that hold no
  // blocked word on their own.
  static constexpr std::array<std::string_view, 96> kPlain{"hola",
                                                           "alguien",
                                                           "tiene",
                                                           "hierro",
                                                           "vendo",
                                                           "compro",
                                                           "diamantes",
                                                           "spawn",
                                                           "tp",
                                                           "gg",
                                                           "lol",
                                                           "xd",
                                                           "jaja",
                                                           "jajaja",
                                                           "casa",
                                                           "donde",
                                                           "esta",
                                                           "el",
                                                           "la",
                                                           "que",
                                                           "bro",
                                                           "me",
                                                           "ayudas",
                                                           "con",
                                                           "granja",
                                                           "de",
                                                           "creepers",
                                                           "ok",
                                                           "vale",
                                                           "ya",
                                                           "voy",
                                                           "al",
                                                           "nether",
                                                           "pvp",
                                                           "ahora",
                                                           "quien",
                                                           "quiere",
                                                           "hacer",
                                                           "una",
                                                           "party",
                                                           "mi",
                                                           "base",
                                                           "por",
                                                           "favor",
                                                           "gracias",
                                                           "crack",
                                                           "dame",
                                                           "tu",
                                                           "pico",
                                                           "netherite",
                                                           "kit",
                                                           "raid",
                                                           "aldea",
                                                           "end",
                                                           "portal",
                                                           "mods",
                                                           "server",
                                                           "lag",
                                                           "buenas",
                                                           "noches",
                                                           "admin",
                                                           "hack",
                                                           "dup",
                                                           "oye",
                                                           "alguno",
                                                           "sabe",
                                                           "como",
                                                           "se",
                                                           "hace",
                                                           "mesa",
                                                           "encantamientos",
                                                           "aldeanos",
                                                           "tradeo",
                                                           "esmeraldas",
                                                           "mina",
                                                           "cueva",
                                                           "lava",
                                                           "agua",
                                                           "cofre",
                                                           "espada",
                                                           "armadura",
                                                           "pocion",
                                                           "dragon",
                                                           "wither",
                                                           "boss",
                                                           "evento",
                                                           "clan",
                                                           "guerra",
                                                           "amigo",
                                                           "pana",
                                                           "wey",
                                                           "xk",
                                                           "nose",
                                                           "tmb",
                                                           "porfa",
                                                           "dime"};
  // Every entry holds at least one two-byte UTF-8 letter or sign, so one word is enough to make a
  // line non-ASCII. "Ñandú" also starts with a non-ASCII capital.
  static constexpr std::array<std::string_view, 32> kAccented{
      "¿dónde",   "está",   "señor",  "mañana",  "también", "aquí",    "¡vamos!", "canción",
      "pingüino", "sí",     "más",    "qué",     "año",     "difícil", "rápido",  "niño",
      "jugué",    "perdí",  "según",  "corazón", "acá",     "pasó",    "allá",    "¿alguien",
      "poción",   "dragón", "límite", "último",  "¿cómo",   "función", "baúl",    "Ñandú"};
  // Four-byte emoji are mixed with three-byte signs whose UTF-8 starts with 0xE2, such as "…" (E2
  // 80 A6), "€" (E2 82 AC), "⭐" and "✨".
  static constexpr std::array<std::string_view, 16> kEmoji{
      "😂", "🔥", "❤️", "👍", "😭", "💀", "🙏", "😎", "⭐", "✨", "🤣", "😡", "…", "€", "🥺", "👀"};
  // Capital Greek lines in which a word-final Σ, as in "ΟΔΟΣ" or "ΚΑΛΟΣ", must lower-case to the
  // final sigma ς, not σ.
  static constexpr std::array<std::string_view, 8> kGreek{
      "ΚΑΛΗΣΠΕΡΑ ΣΕ ΟΛΟΥΣ", "Γεια σας φίλοι", "ΠΟΛΥ ΚΑΛΟΣ ΣΕΡΒΕΡ", "ΠΑΙΖΟΥΜΕ ΜΑΖΙ;",
      "Ο ΔΡΟΜΟΣ ΤΗΣ ΖΩΗΣ",  "ΟΔΟΣ",           "ΕΙΣΑΙ ΚΑΛΟΣ ΦΙΛΟΣ", "Σ'ΑΓΑΠΩ ΠΟΛΥ"};
  // Each code is three bytes: § encodes as C2 A7, followed by one ASCII character.
  static constexpr std::array<std::string_view, 10> kColours{"§a", "§c", "§l", "§e", "§6",
                                                             "§b", "§r", "§k", "§d", "§9"};
  // Each fragment ends in a space, so repeats join into one long run. Three fragments carry
  // non-ASCII bytes (§, Ú, 🔥) that a cut at a byte count can split.
  static constexpr std::array<std::string_view, 6> kSpam{"COMPRA EN MI TIENDA /warp tienda ",
                                                         "vota por el server!! ",
                                                         "§c§lOFERTA§r rangos baratos ",
                                                         "jajajajajaja ",
                                                         "ÚNETE AL CLAN 🔥🔥 ",
                                                         "regalo kits gratis entra ya "};
  // These are the chat filter's words in its order. mixed_case relies on all of them being
  // lower-case ASCII letters.
  static constexpr std::array<std::string_view, 4> kBlocked{"hacks", "dupe", "xray", "killaura"};
  static constexpr std::array<std::string_view, 9> kEvasions{
      "\u212Aillaura", "\u212AILLAURA on", "hac\u212As gratis", "K\u0130LLAURA", "d\u0130pe",
      "x r a y",       "k i l l a u r a",  "h a c k s",         "\u0130xray"};

  // Modulo on raw mt19937 output, instead of a standard distribution, keeps the corpus identical
  // across standard libraries. The engine's sequence is fixed by the C++ standard; the algorithms
  // of the distributions are not.
  std::mt19937 rng(seed);
  // Returns a value in [0, n); n must be nonzero.
  auto below = [&](std::uint32_t n) { return rng() % n; };
  auto pick = [&](const auto& list) {
    return list[below(static_cast<std::uint32_t>(list.size()))];
  };
  // Each letter goes upper (c - 32) or lower (c | 0x20) on a coin flip, which is correct only for
  // lower-case ASCII letters. An all-lower draw (1 in 16 for "dupe") equals the input and is drawn
  // again.
  auto mixed_case = [&](std::string_view word) {
    std::string out(word);
    while (out == word) {  // at least one capital
      for (char& c : out) c = below(2) ? static_cast<char>(c - 32) : static_cast<char>(c | 0x20);
    }
    return out;
  };

  std::vector<std::string> corpus;
  corpus.reserve(count);
  // Every draw below advances the one generator, so adding, removing or reordering a draw changes
  // every later line for the same seed.
  for (std::size_t i = 0; i < count; ++i) {
    // 0..299 is spam (3%), 300..499 a blocked word (2%), 500..509 an evasion (0.1%), and the rest
    // is ordinary text.
    const std::uint32_t kind = below(10000);
    std::string line;
    if (kind < 300) {  // spam
      // The target lies between 200 and 500 bytes inclusive, before trimming.
      const std::size_t target = 200 + below(301);
      while (line.size() < target) line += pick(kSpam);
      line.resize(target);
      // Cut back to a whole code point.
      while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
        line.pop_back();
      // Drops the lead byte left behind once its continuation bytes are gone. A complete multibyte
      // character at the end is dropped too, so a spam line can come out up to four bytes short of
      // its target, for example when a whole 🔥 ends it.
      if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
      // Spam skips colour, foreign text, blocked words and evasions, so those shares count
      // non-spam lines only.
      corpus.push_back(std::move(line));
      continue;
    }
    // With the spam, which mostly holds them, about 10% of lines have codes.
    const bool coloured = below(100) < 7;
    if (coloured) {
      line += pick(kColours);
      // One coloured line in three starts with two codes.
      if (below(3) == 0) line += pick(kColours);
    }
    const std::uint32_t shape = below(10);
    // Shape 0-2 (30%) gives 2..15 bytes, 3-7 (50%) gives 16..64 and 8-9 (20%) gives 65..144. This
    // is a floor: whole words are added until it is reached, so a line overshoots by up to one
    // word, and any colour prefix counts toward it.
    const std::size_t target = shape < 3   ? 2 + below(14)
                               : shape < 8 ? 16 + below(49)
                                           : 65 + below(80);
    // The ternary draws a second number only for the 35% of lines that get foreign text, so the
    // number of draws per line varies.
    const std::uint32_t foreign = below(100) < 35 ? below(100) : 100;  // 100: ASCII words only
    // Splits the foreign value 0..99 into 70% accented, 25% emoji and 5% Greek. The value 100 sets
    // all three false.
    const bool accented = foreign < 70, emoji = foreign >= 70 && foreign < 95,
               greek = foreign >= 95 && foreign < 100;
    const bool shouting = below(20) == 0;
    bool wrote_foreign = false;
    // A Greek line goes first, after any colour codes, and is the line's only foreign text. From
    // then on the loop adds only plain words, because accented and emoji are false.
    if (greek) {
      line += pick(kGreek);
      wrote_foreign = true;
    }
    // Keeps adding words until the byte floor is reached and, for a foreign line, until one
    // foreign word is in.
    while (line.size() < target || (foreign < 100 && !wrote_foreign)) {
      std::string word;
      // Besides the 1-in-3 chance, a foreign word is forced once the line is within 8 bytes of its
      // floor. For a floor of 12, the empty line (0 + 8 < 12) is not forced, but after "hola" (4 +
      // 8 >= 12) the next word must be accented.
      if (accented && (below(3) == 0 || (!wrote_foreign && line.size() + 8 >= target))) {
        word = pick(kAccented);
        wrote_foreign = true;
      } else if (emoji && (below(4) == 0 || (!wrote_foreign && line.size() + 8 >= target))) {
        word = pick(kEmoji);
        wrote_foreign = true;
      } else {
        word = pick(kPlain);
        if (shouting) {
          for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        } else if (below(8) == 0) {
          word[0] = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
        }
      }
      // No piece ends in a space, so every word after the first gets one, also after a colour code
      // ("§a hola").
      if (!line.empty() && line.back() != ' ') line += ' ';
      line += word;
      // A code glued to the end of a word puts colour codes inside the line, not just at its
      // start.
      if (coloured && below(4) == 0) line += pick(kColours);
    }
    if (kind < 500) {  // a blocked word in mixed case
      // The blocked word is drawn only after the ordinary text, so these lines consume the
      // ordinary line's draws first.
      std::string word = mixed_case(pick(kBlocked));
      const std::uint32_t where = below(4);
      if (where == 0) {
        // Prepending places the word before any colour prefix.
        line = word + " " + line;
      } else if (where == 1) {
        line += " " + word;
      } else if (where == 2) {
        // For example "hAcKseo", where the blocked word sits at the start of a longer word.
        line += " " + word + "eo";  // inside a longer word
      } else {
        // Replaces everything, colour codes and foreign text included, so the line is the bare
        // blocked word.
        line = word;
      }
    } else if (kind < 510) {  // an evasion
      // The evasion follows a space after the ordinary text, which keeps its colour codes and
      // foreign words.
      line += " ";
      line += pick(kEvasions);
    }
    corpus.push_back(std::move(line));
  }
  return corpus;
}

}  // namespace quorvane::testing
