// ICU as the reference for Unicode lower-casing: root locale, full mappings.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>
#include <unicode/utypes.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// Encodes one code point (no surrogates) as UTF-8.
inline std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// u_strToLower in the root locale, through UTF-16. Aborts on any ICU error:
// the inputs are valid UTF-8.
inline std::string icu_lowercase(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length16 = 0;
  std::vector<UChar> src(text.size() + 1);
  u_strFromUTF8(src.data(), static_cast<int32_t>(src.size()), &length16, text.data(),
                static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) std::abort();
  std::vector<UChar> lower(static_cast<std::size_t>(length16) * 3 + 4);
  const int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()),
                                            src.data(), length16, "", &status);
  if (U_FAILURE(status)) std::abort();
  std::string out(static_cast<std::size_t>(lower_length) * 3 + 4, '\0');
  int32_t length8 = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length8, lower.data(), lower_length,
              &status);
  if (U_FAILURE(status)) std::abort();
  out.resize(static_cast<std::size_t>(length8));
  return out;
}

// Whether ICU's lower-casing of a code point can be held against tables of
// Unicode `tables`: ICU must have the code point assigned (an ICU older than
// the tables reports later additions unassigned and leaves them as they are),
// and the code point must be no newer than the tables (a newer ICU knows
// characters the tables do not). `age` is the version that assigned it.
inline bool icu_comparable(bool icu_unassigned, const UVersionInfo age, const UVersionInfo tables) {
  if (icu_unassigned) return false;
  return std::memcmp(age, tables, U_MAX_VERSION_LENGTH) <= 0;
}

// icu_comparable for this machine's ICU and tables of Unicode `tables` (a
// version text such as "15.0.0").
class IcuCoverage {
 public:
  explicit IcuCoverage(const char* tables) { u_versionFromString(tables_, tables); }
  bool comparable(char32_t cp) const {
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(cp), age);
    return icu_comparable(u_charType(static_cast<UChar32>(cp)) == U_UNASSIGNED, age, tables_);
  }
  // Whether ICU gives cp the Cased and Case_Ignorable values the tables
  // give it. Under an ICU of another Unicode version a few old characters
  // changed category (U+1734 became a spacing mark in Unicode 14), so their
  // contexts lower-case differently there; under the tables' own version
  // every code point is compared.
  bool same_case_properties(char32_t cp, bool cased, bool case_ignorable) const {
    UVersionInfo icu;
    u_getUnicodeVersion(icu);
    if (std::memcmp(icu, tables_, sizeof(UVersionInfo)) == 0) return true;
    const auto c = static_cast<UChar32>(cp);
    return (u_hasBinaryProperty(c, UCHAR_CASED) != 0) == cased &&
           (u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE) != 0) == case_ignorable;
  }

 private:
  UVersionInfo tables_;
};

// The filter's answer computed from ICU's lower-casing: the first word, in
// list order, that occurs in the lower-cased message.
inline std::optional<std::string> icu_blocked_word(const std::vector<std::string>& words,
                                                   std::string_view message) {
  const std::string lowered = icu_lowercase(message);
  for (const std::string& w : words) {
    if (lowered.find(w) != std::string::npos) return w;
  }
  return std::nullopt;
}

}  // namespace quorvane::testing
