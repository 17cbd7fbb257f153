// The chat filter and boss exports through the built library, loaded with
// dlopen() as the host loads it. The first-use race of the chat filter is in
// first_use/, where it runs in a fresh process.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "quorvane_library.h"
#include "quorvane_ffi.h"

namespace {

struct Library {
  decltype(&quorvane_chat_filter_inspect) inspect = QUORVANE_EXPORT(quorvane_chat_filter_inspect);
  decltype(&quorvane_free_string) free_string = QUORVANE_EXPORT(quorvane_free_string);
  decltype(&quorvane_is_boss_natural) is_natural = QUORVANE_EXPORT(quorvane_is_boss_natural);
  decltype(&quorvane_check_boss_aura) aura = QUORVANE_EXPORT(quorvane_check_boss_aura);
};

const Library& lib() {
  static const Library* library = new Library;  // never unloaded
  return *library;
}

// The export's answer as a std::string ("<null>" for NULL), releasing it.
std::string inspect(const char* message) {
  char* word = lib().inspect(message);
  if (word == nullptr) return "<null>";
  std::string out(word);
  lib().free_string(word);
  return out;
}

TEST(QuorvaneFfi, LoadsWithItsExports) {
  ASSERT_NE(test_support::loaded_library(QUORVANE_FFI_PATH), nullptr);
  ASSERT_NE(lib().inspect, nullptr);
  ASSERT_NE(lib().free_string, nullptr);
  ASSERT_NE(lib().is_natural, nullptr);
  ASSERT_NE(lib().aura, nullptr);
}

TEST(QuorvaneFfi, ChatFilterInspect) {
  struct Case {
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"Vendo XRAY barato", "xray"},
      {"killaura y xray", "xray"},
      {"tengo HACKS y killaura", "hacks"},
      {"hackshop", "hacks"},
      {"DuPe", "dupe"},
      {"killaura", "killaura"},
      {"", "<null>"},
      {"x-ray", "<null>"},
      {"k1llaura", "<null>"},
      {"\u212Aillaura", "killaura"},
      {"K\u0130LLAURA", "<null>"},
      {"xray\xFF", "<null>"},              // invalid UTF-8 is never inspected
      {"\xC0\xB8xray", "<null>"},          // overlong form
      {"xray\xED\xA0\x80", "<null>"},      // encoded surrogate
      {"xray\xF4\x90\x80\x80", "<null>"},  // above U+10FFFF
      {"xray\xE2\x84", "<null>"},          // truncated
      {"señor dupe", "dupe"},
      {nullptr, "<null>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inspect(c.message), c.expected) << (c.message ? c.message : "NULL");
  }
}

TEST(QuorvaneFfi, EveryAnswerIsAFreshString) {
  char* a = lib().inspect("XRAY");
  char* b = lib().inspect("XRAY");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a, "xray");
  lib().free_string(a);
  EXPECT_STREQ(b, "xray");
  lib().free_string(b);
  lib().free_string(nullptr);
}

TEST(QuorvaneFfi, IsBossNatural) {
  struct Case {
    const char* id;
    int natural;
  };
  const Case cases[] = {
      {"kraken", 1},
      {"Loki", 1},
      {"coloso_end", 1},
      {"ColosoEnd", 1},
      {"\u212Araken", 1},
      {"ZEUS", 1},
      {"wither_storm", 0},
      {"WitherStorm", 0},
      {"dios_corrupto", 0},
      {"dragonancestral", 0},
      {"DRAGON_ANCESTRAL", 0},
      {"", 0},
      {"zeus ", 0},
      {"kraken\xFF", 0},
      {"dragon-negro", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lib().is_natural(c.id), c.natural) << (c.id ? c.id : "NULL");
  }
}

TEST(QuorvaneFfi, CheckBossAura) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(lib().aura(0, 0, 0, 3, 4, 0, 5), 1);  // on the sphere counts
  EXPECT_EQ(lib().aura(3, 4, 0, 0, 0, 0, 5), 1);  // symmetric
  EXPECT_EQ(lib().aura(0, 0, 0, 3, 4, 0, 4.999), 0);
  EXPECT_EQ(lib().aura(0, 0, 0, 0, 3, 4, 5), 1);
  EXPECT_EQ(lib().aura(0, 0, 0, 0, 0, 5, 5), 1);  // z enters the sum too
  EXPECT_EQ(lib().aura(0, 0, 0, 0, 0, 5.000001, 5), 0);
  EXPECT_EQ(lib().aura(1.5, -2, 7, 1.5, -2, 7, 0), 1);  // identical points, radius 0
  EXPECT_EQ(lib().aura(0, 0, 0, 0, 0, 1e-300, 0), 1);   // square underflows to 0
  EXPECT_EQ(lib().aura(0, 0, 0, 0, 0, 1e-100, 0), 0);
  EXPECT_EQ(lib().aura(0, 0, 0, 3, 4, 0, -5), 1);  // negative radius: its absolute value
  EXPECT_EQ(lib().aura(0, 0, 0, 3, 4, 0, -4.999), 0);
  EXPECT_EQ(lib().aura(0, 0, 0, 1e150, 0, 0, inf), 1);
  EXPECT_EQ(lib().aura(inf, 0, 0, inf, 0, 0, 1), 0);  // inf - inf is NaN
  for (int position = 0; position < 7; ++position) {
    double args[7] = {0, 0, 0, 0, 0, 0, 1};
    args[position] = nan;
    EXPECT_EQ(lib().aura(args[0], args[1], args[2], args[3], args[4], args[5], args[6]), 0)
        << position;
  }
}

}  // namespace
