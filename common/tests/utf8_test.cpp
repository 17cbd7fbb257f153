#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

TEST(Utf8, WellFormedAccordingToTheUnicodeStandard) {
  const Utf8Case cases[] = {
      {"empty", "", true},
      {"ascii longer than a word", "hello world, 16+ bytes of ascii", true},
      {"two-byte", "\xC2\xA7" "a", true},
      {"three-byte", "\xE2\x84\xAA", true},
      {"four-byte, last code point", "\xF4\x8F\xBF\xBF", true},
      {"non-ascii after an ascii run", "abcdefghijklmno\xC3\xB1", true},
      {"lone continuation", "\x80", false},
      {"overlong two-byte", "\xC0\xAF", false},
      {"overlong C1", "\xC1\xBF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
      {"surrogate D800", "\xED\xA0\x80", false},
      {"surrogate DFFF", "\xED\xBF\xBF", false},
      {"last before surrogates", "\xED\x9F\xBF", true},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF byte", "xray\xFF", false},
      {"truncated at end", "abc\xE2\x84", false},
      {"bad second continuation", "\xE2\x84\x41", false},
      {"bad fourth continuation", "\xF0\x9F\x98\x41", false},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(common::is_valid_utf8(c.bytes), c.valid) << c.name;
  }
}

TEST(Utf8, CStringArgument) {
  EXPECT_FALSE(common::utf8_arg(nullptr).has_value());
  EXPECT_FALSE(common::utf8_arg("bad \xC0\xAF").has_value());
  ASSERT_TRUE(common::utf8_arg("ok").has_value());
  EXPECT_EQ(*common::utf8_arg("ok"), "ok");
}

}  // namespace
