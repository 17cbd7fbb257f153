// The glue's string conversion: every policy against the JDK's own UTF-8 for
// well-formed text, and what each does with an unpaired surrogate and U+0000.
#include "utf16_utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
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

std::string convert(const std::u16string& in, StringPolicy policy, vorn_glue::Utf8Result* result) {
  std::vector<char> out(vorn_glue::utf8_capacity(in.size()), '\x7f');
  *result = vorn_glue::utf16_to_utf8(reinterpret_cast<const uint16_t*>(in.data()), in.size(),
                                     out.data(), policy);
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
    vorn_glue::Utf8Result r{};
    const std::string out = convert(c.in, c.policy, &r);
    SCOPED_TRACE(testing::Message()
                 << "case of " << c.in.size() << " units, policy " << static_cast<int>(c.policy));
    EXPECT_EQ(r.fault, c.fault);
    if (c.fault == Utf16Fault::kNone) {
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(r.length, c.out.size());
    } else {
      EXPECT_EQ(r.fault_index, c.fault_index);
    }
  }
}

TEST(Utf16ToUtf8, WorstCaseFitsTheCapacity) {
  const std::u16string bmp(1000, char16_t(0x20AC));
  vorn_glue::Utf8Result r{};
  EXPECT_EQ(convert(bmp, StringPolicy::kStored, &r).size(), 3000u);
  EXPECT_LE(r.length + 1, vorn_glue::utf8_capacity(bmp.size()));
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
