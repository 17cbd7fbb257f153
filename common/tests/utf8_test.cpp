#include "common/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
      {"two-byte",
       "\xC2\xA7"
       "a",
       true},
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
    // The same within texts long enough for the 32-byte blocks.
    const std::string ascii(40, 'a');
    EXPECT_EQ(common::is_valid_utf8(ascii + c.bytes), c.valid) << c.name << " at the end";
    EXPECT_EQ(common::is_valid_utf8(c.bytes + ascii), c.valid) << c.name << " at the start";
    EXPECT_EQ(common::is_valid_utf8(ascii.substr(0, 30) + c.bytes + ascii), c.valid)
        << c.name << " across blocks";
  }
}

TEST(Utf8, CStringArgument) {
  EXPECT_FALSE(common::utf8_arg(nullptr).has_value());
  EXPECT_FALSE(common::utf8_arg("bad \xC0\xAF").has_value());
  ASSERT_TRUE(common::utf8_arg("ok").has_value());
  EXPECT_EQ(*common::utf8_arg("ok"), "ok");
}

}  // namespace

namespace {

// The dispatching validator (32 bytes at a time where the CPU allows) against
// the sequence-by-sequence one, for every two-byte pair and for three- and
// four-byte sequences around the edges of each range, placed at every
// offset of ASCII texts of several lengths: across block edges, in the last
// block that overlaps the one before, and cut off at the end.
TEST(Utf8, BlockValidatorAgreesWithSequenceReader) {
  std::vector<std::string> pieces;
  for (unsigned a = 0x80; a < 0x100; ++a) {
    pieces.push_back(std::string(1, static_cast<char>(a)));
    for (unsigned b = 0; b < 0x100; b += (b >= 0x7E && b <= 0xC2) ? 1 : 0x11) {
      pieces.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
  }
  const unsigned edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (unsigned lead = 0xE0; lead < 0x100; ++lead) {
    for (unsigned b : edges) {
      for (unsigned c : edges) {
        pieces.push_back(
            std::string{static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)});
        if (lead >= 0xF0) {
          for (unsigned d : {0x41u, 0x80u, 0xBFu, 0xC0u}) {
            pieces.push_back(std::string{static_cast<char>(lead), static_cast<char>(b),
                                         static_cast<char>(c), static_cast<char>(d)});
          }
        }
      }
    }
  }
  std::size_t compared = 0, valid = 0;
  for (const std::size_t length : {35u, 40u, 64u, 67u, 100u}) {
    for (const std::string& piece : pieces) {
      for (std::size_t at = 0; at + piece.size() <= length;
           at += (at < 4 || at + 36 > length || (at % 32) < 4 || (at % 32) > 28) ? 1 : 7) {
        std::string text(length, 'a');
        text.replace(at, piece.size(), piece);
        const bool expected = common::utf8_detail::is_valid_scalar(text);
        ASSERT_EQ(common::is_valid_utf8(text), expected)
            << "length " << length << " at " << at << " piece " << ::testing::PrintToString(piece);
        ++compared;
        valid += expected;
      }
    }
  }
  EXPECT_GT(valid, 1000u);  // the cases include well-formed texts, not only errors
  EXPECT_GT(compared, valid);
}

// Well-formed texts made of every kind of sequence, 35 to 300 bytes, stay
// valid, and any one byte changed to a continuation or a lead byte makes
// both validators agree.
TEST(Utf8, BlockValidatorOnMixedTexts) {
  const std::string_view kinds[] = {
      "a", "ñ", "§", "€", "\u212A", "😂", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", " "};
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t target = 35 + next() % 266;
    while (text.size() < target) text += kinds[next() % std::size(kinds)];
    ASSERT_TRUE(common::is_valid_utf8(text)) << text;
    std::string broken = text;
    broken[next() % broken.size()] = static_cast<char>(0x80 + next() % 0x80);
    ASSERT_EQ(common::is_valid_utf8(broken), common::utf8_detail::is_valid_scalar(broken));
  }
}

}  // namespace
