#include "quorvane/lowercase.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstring>

#include "icu_reference.h"

namespace quorvane {
namespace {

using testing::icu_lowercase;
using testing::utf8;

constexpr bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// The machine's ICU may implement another Unicode version than the tables:
// code points it does not know, or knows only from a later version, are
// left out of the comparisons below rather than failing them.
TEST(FullLowercase, IcuComparisonSkipsWhatOneSideDoesNotKnow) {
  struct Case {
    const char* name;
    bool unassigned;
    const char* age;
    const char* tables;
    bool comparable;
  };
  const Case cases[] = {
      {"assigned in both", false, "6.1", "15.0.0", true},
      {"assigned in the tables' own version", false, "15.0", "15.0.0", true},
      {"unassigned in an older ICU", true, "0.0", "15.0.0", false},
      {"added after the tables, known to a newer ICU", false, "15.1", "15.0.0", false},
  };
  for (const Case& c : cases) {
    UVersionInfo age, tables;
    u_versionFromString(age, c.age);
    u_versionFromString(tables, c.tables);
    EXPECT_EQ(testing::icu_comparable(c.unassigned, age, tables), c.comparable) << c.name;
  }
  // What this machine's ICU leaves to compare: nearly every code point
  // (assigned characters and private use) under any recent ICU.
  const testing::IcuCoverage coverage(unicode_case_tables_version().data());
  std::size_t comparable = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) comparable += coverage.comparable(cp);
  EXPECT_GT(comparable, 250000u);
  EXPECT_TRUE(coverage.comparable(U'\u03A3'));
}

TEST(FullLowercase, EveryCodePointAloneMatchesIcu) {
  const testing::IcuCoverage coverage(unicode_case_tables_version().data());
  int mismatches = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (is_surrogate(cp) || !coverage.comparable(cp)) continue;
    const std::string text = utf8(cp);
    const std::string ours = full_lowercase(text);
    const std::string icu = icu_lowercase(text);
    if (ours != icu && ++mismatches <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(mismatches, 0);
}

// Each code point X in the four Final_Sigma positions: X before the sigma at
// the start ("XΣ": is X cased?), between a cased letter and the sigma ("AXΣ":
// is X cased or case-ignorable?), after the sigma before a cased letter
// ("AΣXB") and after the sigma at the end ("AΣX"). Spaces keep the four apart.
TEST(FullLowercase, EveryCodePointAsFinalSigmaContextMatchesIcu) {
  const std::string sigma = "\u03A3";
  const testing::IcuCoverage coverage(unicode_case_tables_version().data());
  int mismatches = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (is_surrogate(cp) || cp == 0 || !coverage.comparable(cp)) continue;
    const CaseProperties ours = case_properties(cp);
    if (!coverage.same_case_properties(cp, ours.cased, ours.case_ignorable)) continue;
    const std::string x = utf8(cp);
    const std::string text = x + sigma + " A" + x + sigma + " A" + sigma + x + "B A" + sigma + x;
    if (full_lowercase(text) != icu_lowercase(text) && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FullLowercase, FinalSigmaContexts) {
  struct Case {
    const char* text;
    const char* lowered;
  };
  const Case cases[] = {
      {"ΟΔΟΣ", "οδος"},            // word-final
      {"ΟΔΟΣ ΚΑΙ", "οδος και"},    // word-final before a space
      {"ΣΟΦΙΑ", "σοφια"},          // word-initial
      {"ΑΣΑ", "ασα"},              // word-internal
      {"Σ", "σ"},                  // isolated
      {" Σ ", " σ "},              // isolated between spaces
      {"ΑΣ'", "ας'"},              // apostrophe after: still final
      {"ΑΣ'Α", "ασ'α"},            // apostrophe between letters: not final
      {"Α'Σ", "α'ς"},              // apostrophe before
      {"ΑΣ.", "ας."},              // period after
      {"Α.Σ", "α.ς"},              // period is case-ignorable
      {"Α.Σ.Β", "α.σ.β"},          // ignorable on both sides of a letter
      {"Α\u0301Σ", "α\u0301ς"},    // combining acute before
      {"ΑΣ\u0301", "ας\u0301"},    // combining acute after
      {"ΑΣ\u0301Β", "ασ\u0301β"},  // combining mark then a letter
      {"1Σ", "1σ"},                // digit is not cased
      {"中Σ", "中σ"},              // sigma after a non-cased letter
      {"ΑΣ中", "ας中"},            // non-cased letter after
      {"ΑΣΣ", "ασς"},              // two sigmas
      {"ΑΣ\u0130", "ασi\u0307"},   // U+0130 is cased
      // A modifier letter is both cased and case-ignorable: it is skipped.
      {"ʰΣ", "ʰσ"},
      {"ΑʰΣ", "αʰς"},
      {"ΑΣʰ", "αςʰ"},
      {"ΑΣʰΒ", "ασʰβ"},
      {"AΣ", "aς"},              // Latin letters are cased too
      {"ΑΣ\u00AD", "ας\u00AD"},  // soft hyphen is case-ignorable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(full_lowercase(c.text), c.lowered) << c.text;
    EXPECT_EQ(full_lowercase(c.text), icu_lowercase(c.text)) << c.text;
  }
}

TEST(FullLowercase, SpecialMappingsAndUntouchedText) {
  EXPECT_EQ(full_lowercase("\u0130"), "i\u0307");
  EXPECT_EQ(full_lowercase("\u212Aillaura"), "killaura");
  EXPECT_EQ(full_lowercase("ẞ"), "ß");
  EXPECT_EQ(full_lowercase("Ω\u2126"), "ωω");
  EXPECT_EQ(full_lowercase("§aHOLA Señor, ¿QUÉ TAL? 123 x-ray"),
            "§ahola señor, ¿qué tal? 123 x-ray");
  EXPECT_EQ(full_lowercase(""), "");
  EXPECT_EQ(full_lowercase(std::string_view("A\0B", 3)), std::string_view("a\0b", 3));
}

// Ill-formed bytes are copied as they are and do not disturb their
// neighbours; nothing is read past the end.
TEST(FullLowercase, IllFormedBytesPassThrough) {
  EXPECT_EQ(full_lowercase("XRAY\xFF"), "xray\xFF");
  EXPECT_EQ(full_lowercase("\xC3"), "\xC3");          // truncated
  EXPECT_EQ(full_lowercase("\xE2\x84"), "\xE2\x84");  // truncated Kelvin sign
  EXPECT_EQ(full_lowercase("\xC0\x80"
                           "A"),
            "\xC0\x80"
            "a");                                             // overlong
  EXPECT_EQ(full_lowercase("\xED\xA0\x80"), "\xED\xA0\x80");  // surrogate
  EXPECT_EQ(full_lowercase("ΑΣ\x80"), "ας\x80");
}

// The chat filter's byte scan and the boss catalogue's length bound rest on
// these properties of the tables; a new Unicode version must keep them.
TEST(FullLowercase, PropertiesTheFilterRelyOn) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (is_surrogate(cp)) continue;
    const std::string text = utf8(cp);
    const std::string lowered = full_lowercase(text);
    ASSERT_FALSE(lowered.empty()) << std::hex << static_cast<unsigned>(cp);
    ASSERT_LE(lowered.size(), max_full_lowercase_size(text.size()));
    ASSERT_GE(lowered.size() * 3, text.size());
    if (cp < 0x80) {
      const char expected =
          cp >= 'A' && cp <= 'Z' ? static_cast<char>(cp + 32) : static_cast<char>(cp);
      ASSERT_EQ(lowered, std::string(1, expected));
      continue;
    }
    const bool has_ascii = std::any_of(lowered.begin(), lowered.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (cp == 0x212A) {
      EXPECT_EQ(lowered, "k");
    } else if (cp == 0x130) {
      EXPECT_EQ(lowered, "i\u0307");
    } else {
      ASSERT_FALSE(has_ascii) << std::hex << static_cast<unsigned>(cp);
    }
  }
}

}  // namespace
}  // namespace quorvane
