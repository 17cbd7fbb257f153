// The glue's string conversion: every policy against the JDK's own UTF-8 for
// well-formed text, and what each does with an unpaired surrogate and U+0000.
#include "utf16_utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using vorn_glue::StringPolicy;
using vorn_glue::Utf16Fault;

struct Case {
  std::u16string in;
  StringPolicy policy;
  Utf16Fault fault;
  size_t fault_index;
  std::string out;  // when no fault
};

// Which conversion a check runs: the one the glue uses (block-wise where the
// CPU allows) or the one-char-at-a-time one.
enum class Way { kAsTheGlueDoes, kPerChar };
constexpr Way kWays[] = {Way::kAsTheGlueDoes, Way::kPerChar};

std::string convert(const std::u16string& in, StringPolicy policy, vorn_glue::Utf8Result* result,
                    Way way = Way::kAsTheGlueDoes) {
  std::vector<char> out(vorn_glue::utf8_capacity(in.size()), '\x7f');
  if (way == Way::kAsTheGlueDoes) {
    // Sized exactly as the glue sizes it, so that the sanitizers see any
    // access past what the contract allows.
    std::vector<uint16_t> units(vorn_glue::utf16_buffer_units(in.size()), 0xFFFF);
    std::copy(in.begin(), in.end(), units.begin());
    *result = vorn_glue::utf16_to_utf8(units.data(), in.size(), out.data(), policy);
  } else {
    *result = vorn_glue::utf16_to_utf8_per_char(reinterpret_cast<const uint16_t*>(in.data()),
                                                in.size(), out.data(), policy);
  }
  if (result->fault != Utf16Fault::kNone) return "";  // nothing usable was written
  EXPECT_EQ(out[result->length], '\0') << "terminated";
  return std::string(out.data(), result->length);
}

TEST(Utf16ToUtf8, CasesForEachPolicy) {
  const StringPolicy all[] = {StringPolicy::kStored, StringPolicy::kShown, StringPolicy::kChecked};
  std::vector<Case> cases;
  for (StringPolicy p : all) {
    cases.push_back({u"", p, Utf16Fault::kNone, 0, ""});
    cases.push_back({u"world", p, Utf16Fault::kNone, 0, "world"});
    cases.push_back({u"\u00d1and\u00fa \u00a7a", p, Utf16Fault::kNone, 0,
                     "\xc3\x91"
                     "and\xc3\xba \xc2\xa7"
                     "a"});
    cases.push_back({u"\u0800\uffff\u07ff\u007f", p, Utf16Fault::kNone, 0,
                     "\xe0\xa0\x80\xef\xbf\xbf\xdf\xbf\x7f"});
    cases.push_back(
        {u"x\U0001F600y\U0010FFFF", p, Utf16Fault::kNone, 0, "x\xf0\x9f\x98\x80y\xf4\x8f\xbf\xbf"});
  }
  const std::u16string lone_high{u'w', char16_t(0xD800)};
  const std::u16string lone_low{u'w', char16_t(0xDFFF), u'x'};
  const std::u16string reversed{char16_t(0xDE00), char16_t(0xD83D)};
  const std::u16string nul{u'h', u'a', char16_t(0), u'c', u'k', u's'};
  // Stored: refused, at the index of the char at fault.
  cases.push_back({lone_high, StringPolicy::kStored, Utf16Fault::kUnpairedSurrogate, 1, ""});
  cases.push_back({lone_low, StringPolicy::kStored, Utf16Fault::kUnpairedSurrogate, 1, ""});
  cases.push_back({reversed, StringPolicy::kStored, Utf16Fault::kUnpairedSurrogate, 0, ""});
  cases.push_back({nul, StringPolicy::kStored, Utf16Fault::kNul, 2, ""});
  // Shown: U+FFFD for each unpaired surrogate; U+0000 refused.
  cases.push_back({lone_high, StringPolicy::kShown, Utf16Fault::kNone, 0, "w\xef\xbf\xbd"});
  cases.push_back({lone_low, StringPolicy::kShown, Utf16Fault::kNone, 0, "w\xef\xbf\xbdx"});
  cases.push_back(
      {reversed, StringPolicy::kShown, Utf16Fault::kNone, 0, "\xef\xbf\xbd\xef\xbf\xbd"});
  cases.push_back({nul, StringPolicy::kShown, Utf16Fault::kNul, 2, ""});
  // Checked: the same replacement, and U+0000 becomes a space.
  cases.push_back({lone_high, StringPolicy::kChecked, Utf16Fault::kNone, 0, "w\xef\xbf\xbd"});
  cases.push_back({nul, StringPolicy::kChecked, Utf16Fault::kNone, 0, "ha cks"});
  for (const Case& c : cases) {
    for (Way way : kWays) {
      vorn_glue::Utf8Result r{};
      const std::string out = convert(c.in, c.policy, &r, way);
      SCOPED_TRACE(testing::Message()
                   << "case of " << c.in.size() << " units, policy " << static_cast<int>(c.policy)
                   << ", way " << static_cast<int>(way));
      EXPECT_EQ(r.fault, c.fault);
      if (c.fault == Utf16Fault::kNone) {
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(r.length, c.out.size());
      } else {
        EXPECT_EQ(r.fault_index, c.fault_index);
      }
    }
  }
}

// What each policy makes of the units, one code point at a time: the
// reference the block-wise conversion must match.
vorn_glue::Utf8Result reference(const std::u16string& in, StringPolicy policy, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c == 0) {
      if (policy != StringPolicy::kChecked) return {0, Utf16Fault::kNul, i};
      c = U' ';
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
               in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (policy == StringPolicy::kStored) return {0, Utf16Fault::kUnpairedSurrogate, i};
      c = 0xFFFD;
    }
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return {out->size(), Utf16Fault::kNone, 0};
}

void expect_as_reference(const std::u16string& in, StringPolicy policy, Way way) {
  std::string want;
  const vorn_glue::Utf8Result expected = reference(in, policy, &want);
  vorn_glue::Utf8Result r{};
  const std::string got = convert(in, policy, &r, way);
  EXPECT_EQ(r.fault, expected.fault);
  if (expected.fault == Utf16Fault::kNone) {
    EXPECT_EQ(got, want);
    EXPECT_EQ(r.length, want.size());
  } else {
    EXPECT_EQ(r.fault_index, expected.fault_index);
  }
}

// The glue converts eight units at a time: every kind of unit (U+0000, ASCII
// and two-byte chars at the edges of their ranges, a three-byte char, either
// half of a pair, an unpaired surrogate) at every place in and around a
// block, so that a pair is split at every block edge, and the last units
// that fill no block.
TEST(Utf16ToUtf8, EveryKindOfUnitAtEveryPlaceAroundTheBlocks) {
  const std::u16string breakers[] = {
      std::u16string{char16_t(0)},      std::u16string{char16_t(0x80)},
      std::u16string{char16_t(0x7FF)},  std::u16string{char16_t(0x800)},
      std::u16string{char16_t(0xFFFF)}, std::u16string{char16_t(0xD83D), char16_t(0xDE00)},
      std::u16string{char16_t(0xD800)}, std::u16string{char16_t(0xDFFF)},
      std::u16string{char16_t(0x7F)},   std::u16string{char16_t(0x100)},
  };
  const StringPolicy all[] = {StringPolicy::kStored, StringPolicy::kShown, StringPolicy::kChecked};
  for (size_t length = 0; length <= 34; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      for (const std::u16string& b : breakers) {
        std::u16string in(length, u'a');
        for (size_t k = 0; k < length; ++k) in[k] = static_cast<char16_t>(u'!' + k % 90);
        in.insert(at, b);
        for (StringPolicy p : all) {
          for (Way way : kWays) {
            SCOPED_TRACE(testing::Message()
                         << "length " << length << ", unit " << int(b[0]) << " at " << at
                         << ", policy " << int(p) << ", way " << int(way));
            expect_as_reference(in, p, way);
          }
        }
      }
    }
  }
}

// Random mixes of ASCII with every other kind of unit, in every proportion,
// against the reference.
TEST(Utf16ToUtf8, RandomMixesMatchTheReference) {
  std::mt19937 rng(20261213);
  const char16_t others[] = {0, 0xE9, 0x3A3, 0x20AC, 0xFFFD, 0xD83D, 0xDE00, 0xDBFF, 0xDC00};
  for (int round = 0; round < 20000; ++round) {
    std::u16string in(rng() % 70, u'x');
    const unsigned other_share = rng() % 4;  // none, a few, many, most
    for (char16_t& u : in) {
      u = (rng() % 4) < other_share ? others[rng() % std::size(others)]
                                    : static_cast<char16_t>(1 + rng() % 0x7F);
    }
    for (StringPolicy p : {StringPolicy::kStored, StringPolicy::kShown, StringPolicy::kChecked}) {
      for (Way way : kWays) expect_as_reference(in, p, way);
      if (HasFailure()) return;
    }
  }
}

TEST(Utf16ToUtf8, WorstCaseFitsTheCapacity) {
  const std::u16string bmp(1000, char16_t(0x20AC));
  vorn_glue::Utf8Result r{};
  EXPECT_EQ(convert(bmp, StringPolicy::kStored, &r).size(), 3000u);
  EXPECT_LE(r.length + 1, vorn_glue::utf8_capacity(bmp.size()));
  // Three-byte chars (taken one by one) fill the output fastest; then a
  // block of two-byte chars stores 16 bytes at once, nearest the end of the
  // buffer when padding fills the block.
  for (size_t n = 1; n <= 40; ++n) {
    for (size_t three = 0; three <= n; ++three) {
      std::u16string in(three, char16_t(0x20AC));
      in.append(n - three, char16_t(0x3A3));
      for (Way way : kWays) {
        SCOPED_TRACE(testing::Message() << n << " units, " << three << " of three bytes");
        expect_as_reference(in, StringPolicy::kStored, way);
      }
    }
  }
}

TEST(Utf8ToUtf16, RoundTripsAndSpotsFourByteSequences) {
  const std::u16string texts[] = {
      u"", u"plain", u"\u00d1and\u00fa", u"\u2022 x", u"\U0001F4CA **Estado**", u"a\U0010FFFFb"};
  for (const std::u16string& text : texts) {
    vorn_glue::Utf8Result r{};
    const std::string utf8 = convert(text, StringPolicy::kStored, &r);
    ASSERT_EQ(r.fault, Utf16Fault::kNone);
    std::vector<uint16_t> back(utf8.size() + 1);
    const size_t n = vorn_glue::utf8_to_utf16(utf8.c_str(), back.data());
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back.data()), n), text);
    const bool supplementary = std::any_of(text.begin(), text.end(),
                                           [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; });
    EXPECT_EQ(vorn_glue::has_four_byte_sequence(utf8.c_str()), supplementary);
  }
}

}  // namespace
