#include "quorvane/chat_filter.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "alloc_counter.h"
#include "common/utf8.h"
#include "chat_corpus.h"
#include "icu_reference.h"
#include "server_chat_corpus.h"

namespace quorvane {
namespace {

using Strategy = ChatFilterEngine::Strategy;

class ChatFilterEveryPath : public ::testing::TestWithParam<Strategy> {};

INSTANTIATE_TEST_SUITE_P(, ChatFilterEveryPath,
                         ::testing::Values(Strategy::Automatic, Strategy::Vector16,
                                           Strategy::ByteScan, Strategy::LowercaseCopy),
                         [](const auto& info) {
                           switch (info.param) {
                             case Strategy::Automatic: return "Automatic";
                             case Strategy::Vector16: return "Vector16";
                             case Strategy::ByteScan: return "ByteScan";
                             default: return "LowercaseCopy";
                           }
                         });

TEST(ChatFilterRule, DefaultWordsInOrder) {
  const ChatFilterRule rule;
  EXPECT_EQ(rule.blocked_words, (std::vector<std::string>{"hacks", "dupe", "xray", "killaura"}));
  EXPECT_EQ(rule.reserved, 3u);
  EXPECT_TRUE(ChatFilterEngine(rule).uses_byte_scan());
  EXPECT_TRUE(ChatFilterEngine(rule, Strategy::ByteScan).uses_byte_scan());
  EXPECT_FALSE(ChatFilterEngine(rule, Strategy::LowercaseCopy).uses_byte_scan());
  EXPECT_FALSE(ChatFilterEngine(ChatFilterRule{{"hacks", "señal"}}).uses_byte_scan());
}

// Which scan serves which rule set: the block scans take up to 16 ASCII
// words of up to 32 bytes; the widest one only where the CPU has AVX2.
TEST(ChatFilterRule, ScanChosenForTheRuleAndTheCpu) {
  const bool avx2 =
#if defined(__x86_64__)
      __builtin_cpu_supports("avx2");
#else
      false;
#endif
  EXPECT_EQ(ChatFilterEngine().scan_name(), avx2 ? "vector32-avx2" : "vector16");
  EXPECT_EQ(ChatFilterEngine({}, Strategy::Vector16).scan_name(), "vector16");
  EXPECT_EQ(ChatFilterEngine({}, Strategy::ByteScan).scan_name(), "byte-scan");
  EXPECT_EQ(ChatFilterEngine({}, Strategy::LowercaseCopy).scan_name(), "lowercase-copy");
  EXPECT_EQ(ChatFilterEngine(ChatFilterRule{{std::string(33, 'a')}}).scan_name(), "byte-scan");
  EXPECT_EQ(ChatFilterEngine(ChatFilterRule{std::vector<std::string>(17, "ab")}, Strategy::Vector16)
                .scan_name(),
            "byte-scan");
  EXPECT_EQ(ChatFilterEngine(ChatFilterRule{{"ñ"}}).scan_name(), "lowercase-copy");
}

TEST_P(ChatFilterEveryPath, DefaultRuleCases) {
  const ChatFilterEngine engine({}, GetParam());
  struct Case {
    std::string_view message;
    const char* expected;  // nullptr: no word
  };
  const Case cases[] = {
      {"Vendo XRAY barato", "xray"},
      {"killaura y xray", "xray"},  // list order decides, not position
      {"tengo HACKS y killaura", "hacks"},
      {"hackshop", "hacks"},  // no word boundaries
      {"dupes", "dupe"},
      {"DuPe", "dupe"},
      {"killaura", "killaura"},  // the whole message
      {"killaur", nullptr},
      {"", nullptr},
      {"hack", nullptr},
      {"x-ray", nullptr},
      {"x ray", nullptr},
      {"k1llaura", nullptr},
      {"dup3", nullptr},
      {"\u212Aillaura", "killaura"},  // Kelvin sign lowers to 'k'
      {"HAC\u212AS", "hacks"},        // ... also inside a word
      {"K\u0130LLAURA", nullptr},     // U+0130 lowers to "i" + U+0307
      {"\u0130xray", "xray"},
      {"kıllaura", nullptr},    // dotless i is not 'i'
      {"xrаy", nullptr},        // Cyrillic а look-alike
      {"ｘｒａｙ", nullptr},    // fullwidth letters stay
      {"x\u0301ray", nullptr},  // a combining mark separates
      {"§cXRAY§r", "xray"},
      {"§xray", "xray"},
      {"señor DÚPE dupe", "dupe"},
      {"ΣΣΣdupeΣ", "dupe"},
      {std::string_view("xr\0ay", 5), nullptr},
      {"hacKilLAURA", "killaura"},
      {"HAcksDUPExrayKILLAURA", "hacks"},
  };
  for (const Case& c : cases) {
    const auto found = engine.inspect_message(c.message);
    if (c.expected == nullptr) {
      EXPECT_FALSE(found) << c.message << " -> " << *found;
    } else {
      EXPECT_EQ(found, std::optional<std::string>(c.expected)) << c.message;
    }
  }
}

// Rule sets that exercise the byte scan's corners: a word ending in 'i'
// (U+0130 yields 'i' then a non-ASCII byte), single letters, words longer
// than the eight-byte window, overlapping words, punctuation, a capital
// letter (never matches: the lower-cased text has none), and a non-ASCII
// rule set that only the lowercase-copy path serves.
std::vector<ChatFilterRule> corner_rules() {
  return {
      ChatFilterRule{},
      ChatFilterRule{{"killauraxxhacks", "ki", "aaaaaaaaab", "i", "ak", "x-ray", "Xr", "s"}},
      ChatFilterRule{
          {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "kk"}},
      ChatFilterRule{{"σ", "ς", "i\u0307l", "ñ", "hacks", "ß"}},
  };
}

// Short random texts from pieces that stress case mapping next to ASCII.
std::vector<std::string> adversarial_corpus(std::size_t count, unsigned seed) {
  static constexpr std::string_view kPieces[] = {
      "k",    "K",        "\u212A",   "i",  "I",     "\u0130", "\u0307", "l",      "L",
      "a",    "A",        "u",        "r",  "h",     "c",      "s",      "S",      "d",
      "p",    "e",        "x",        "X",  "y",     "Σ",      "'",      ".",      "§",
      "ñ",    "Ñ",        "é",        " ",  "-",     "ß",      "ẞ",      "\u2126", "ı",
      "aaaa", "killaura", "KILLAURA", "xx", "HACKS", "ki",     "b",      "\u00AD", "中"};
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text;
    const std::size_t pieces = rng() % 24;
    for (std::size_t k = 0; k < pieces; ++k) text += kPieces[rng() % std::size(kPieces)];
    // Some run past the longest message the block scan takes.
    if (i % 200 == 0) text = std::string(1020 + rng() % 8, 'a') + text;
    out.push_back(std::move(text));
  }
  return out;
}

TEST_P(ChatFilterEveryPath, AgreesWithIcuOnCorpora) {
  auto corpus = testing::make_chat_corpus(4000, 7);
  const auto extra = adversarial_corpus(20000, 11);
  corpus.insert(corpus.end(), extra.begin(), extra.end());
  for (const ChatFilterRule& rule : corner_rules()) {
    const ChatFilterEngine engine(rule, GetParam());
    int mismatches = 0;
    for (const std::string& message : corpus) {
      const auto expected = testing::icu_blocked_word(rule.blocked_words, message);
      if (engine.inspect_message(message) != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "rule starting " << rule.blocked_words[0] << ": '" << message << "'";
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The benchmark's corpus, every line: spam, colour codes, accents, emoji,
// Greek with final sigma, blocked words in mixed case and the evasions.
TEST_P(ChatFilterEveryPath, AgreesWithIcuOnEveryLineOfTheServerCorpus) {
  static const auto* corpus =
      new std::vector<std::string>(testing::make_server_chat_corpus(100000, 2025));
  static const auto* expected = [] {
    auto* answers = new std::vector<std::optional<std::string>>;
    for (const std::string& line : *corpus) {
      answers->push_back(testing::icu_blocked_word(ChatFilterRule{}.blocked_words, line));
    }
    return answers;
  }();
  const ChatFilterEngine engine({}, GetParam());
  int mismatches = 0;
  std::size_t hits = 0;
  for (std::size_t i = 0; i < corpus->size(); ++i) {
    const auto found = engine.inspect_message((*corpus)[i]);
    hits += found.has_value();
    if (found != (*expected)[i] && ++mismatches <= 5)
      ADD_FAILURE() << "line " << i << ": '" << (*corpus)[i] << "'";
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(hits, 1500u);  // the corpus holds blocked words: the answers are not all "none"
}

// Every word at every position of messages up to 100 bytes (across the
// 16- and 32-byte blocks, the blocks read in place and the rest of the
// message gathered apart, messages shorter than one block) and of messages
// around 256 bytes (where AVX2 stops copying messages into a padded buffer),
// capitalised or not, and the same word cut short at the message's end;
// "killaura" also spelled with the Kelvin sign, which the block scans must
// notice anywhere.
TEST_P(ChatFilterEveryPath, WordAtEveryPositionNearBlockEdges) {
  const std::vector<std::string> words{"0123456789qwertyuiopasdfghjklxcv", "abcdefghijklmnop",
                                       "killaura", "z"};
  const ChatFilterEngine engine(ChatFilterRule{words}, GetParam());
  for (const std::string& word : words) {
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::vector<std::size_t> lengths;
    for (std::size_t n = word.size(); n <= 100; ++n) lengths.push_back(n);
    for (std::size_t n = 250; n <= 262; ++n) lengths.push_back(n);
    for (const std::size_t n : lengths) {
      for (std::size_t at = 0; at + word.size() <= n; ++at) {
        std::string message(n, '.');
        message.replace(at, word.size(), at % 2 ? upper : word);
        EXPECT_EQ(engine.inspect_message(message), word) << message;
        if (at + word.size() == n && word.size() > 1) {
          message.pop_back();
          EXPECT_FALSE(engine.inspect_message(message)) << message;
        }
        if (word == "killaura") {
          std::string kelvin(n, '.');
          kelvin.replace(at, word.size(),
                         "\u212Aillau");  // as long as the word: ends in "ra" past it
          kelvin.insert(at + word.size(), "ra");
          EXPECT_EQ(engine.inspect_message(kelvin), word) << kelvin;
        }
      }
    }
  }
}

TEST_P(ChatFilterEveryPath, EmptyWordMatchesEveryMessage) {
  const ChatFilterEngine engine(ChatFilterRule{{"zzz", "", "hacks"}}, GetParam());
  EXPECT_EQ(engine.inspect_message("ZZZ hacks"), "zzz");
  EXPECT_EQ(engine.inspect_message("hacks"), "");  // the empty word stands before it
  EXPECT_EQ(engine.inspect_message(""), "");
  const ChatFilterEngine none(ChatFilterRule{{}}, GetParam());
  EXPECT_FALSE(none.inspect_message("hacks"));
}

TEST_P(ChatFilterEveryPath, FindReturnsTheStoredWord) {
  const ChatFilterEngine engine({}, GetParam());
  const auto word = engine.find_blocked_word("XRAY");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->data(), engine.rule().blocked_words[2].data());
}

// What the C string entry must answer: nothing for ill-formed UTF-8 (by
// the byte-by-byte validator), else the view scan's answer.
std::optional<std::string_view> expected_for_c_string(const ChatFilterEngine& engine,
                                                      std::string_view message) {
  if (!common::utf8_detail::is_valid_scalar(message)) return std::nullopt;
  return engine.find_blocked_word(message);
}

// Messages for the C string entry: server lines, the adversarial pieces,
// lengths around the 32-byte blocks and the 256-byte copy limit, and each
// with ill-formed sequences dropped in (a lone continuation, a lead cut
// short, an overlong form, a surrogate, bytes above U+10FFFF) at the start,
// across block edges and at the very end.
std::vector<std::string> c_string_messages() {
  std::vector<std::string> messages = testing::make_server_chat_corpus(1500, 99);
  for (std::string& m : adversarial_corpus(1500, 5)) messages.push_back(std::move(m));
  for (const std::size_t n : {0, 1, 31, 32, 33, 63, 64, 65, 255, 256, 257, 258, 300}) {
    messages.push_back(std::string(n, 'x'));
    if (n >= 5) messages.push_back(std::string(n - 5, '.') + "HaCkS");
    if (n >= 2) messages.push_back(std::string(n - 2, 'a') + "\u00E9");
  }
  static constexpr std::string_view kBad[] = {
      "\x80",     "\xC3",         "\xE2\x84",         "\xF0\x9F\x98",
      "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
  const std::size_t count = messages.size();
  std::mt19937 rng(17);
  for (std::size_t i = 0; i < count; i += 3) {
    const std::string base = messages[i];  // a copy: messages grows below
    for (const std::string_view bad : kBad) {
      for (const std::size_t at :
           {std::size_t{0}, base.size() / 2, base.size(), std::size_t{rng() % 40}}) {
        if (at > base.size()) continue;
        std::string m = base;
        m.insert(at, bad);
        messages.push_back(std::move(m));
      }
    }
  }
  return messages;
}

// The C string entry against the view scan, with the message at every
// offset from a 32-byte boundary, bytes before it that would be ill-formed
// or a word if read as part of it, and the same after its NUL.
TEST_P(ChatFilterEveryPath, CStringEntryAgreesWithTheViewScan) {
  const ChatFilterEngine engine({}, GetParam());
  const std::vector<std::string> messages = c_string_messages();
  alignas(32) char buffer[32 + 320 + 64];
  int mismatches = 0;
  std::size_t invalid = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::string& message = messages[i];
    const auto expected = expected_for_c_string(engine, message);
    invalid += !common::utf8_detail::is_valid_scalar(message);
    if (message.size() > 320) continue;
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, i % 32, std::size_t{31}}) {
      std::memset(buffer, 0xF0, sizeof buffer);
      std::memcpy(buffer + 32 - 5, "hacks", 5);
      std::memcpy(buffer + 32 + offset, message.c_str(), message.size() + 1);
      std::memcpy(buffer + 32 + offset + message.size() + 1, "ks\xE2\x84", 4);
      const auto found = engine.find_blocked_word_in_c_string(buffer + 32 + offset);
      if (found != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "offset " << offset << ", " << message.size() << " bytes: '" << message
                      << "'";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(invalid, 1000u);
  EXPECT_FALSE(engine.find_blocked_word_in_c_string(nullptr));
}

// Messages ending at the last byte of a page after which nothing is mapped:
// no read may cross into it.
TEST_P(ChatFilterEveryPath, CStringEntryStopsAtTheEndOfAPage) {
  const ChatFilterEngine engine({}, GetParam());
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* mapped =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* const first = static_cast<char*>(mapped);
  ASSERT_EQ(mprotect(first + page, page, PROT_NONE), 0);
  for (std::size_t n = 0; n <= 300; ++n) {
    std::string message(n, 'z');
    if (n >= 8) message.replace(n - 8, 8, n % 2 ? "KiLLAURA" : "killaur\xC3");
    char* const at = first + page - n - 1;
    std::memcpy(at, message.c_str(), n + 1);
    EXPECT_EQ(engine.find_blocked_word_in_c_string(at), expected_for_c_string(engine, message))
        << n;
  }
  munmap(mapped, 2 * page);
}

TEST(ChatFilterEngine, CleanMessagesAllocateNothing) {
  const auto corpus = testing::make_chat_corpus(2000, 3);
  for (const Strategy strategy : {Strategy::Automatic, Strategy::ByteScan}) {
    const ChatFilterEngine engine({}, strategy);
    std::size_t clean = 0;
    for (const std::string& message : corpus) {
      const testing::AllocationCounter counter;
      const auto word = engine.inspect_message(message);
      if (!word) {
        ++clean;
        EXPECT_EQ(counter.allocations(), 0u) << message;
      }
    }
    EXPECT_GT(clean, 1500u);
  }
}

}  // namespace
}  // namespace quorvane
