/*
 * Builds a CompiledRule from a word list and chooses its kernel. Words after the first empty one
 * are dropped; if any kept word is non-ASCII or longer than kRingSize, or the strategy asks for
 * it, the lowercase-copy scan serves. Otherwise the byte-scan tables are always built, and the
 * 16-lane block plan is added when the words fit its limits; on x86-64 under Automatic with AVX2,
 * the 32-lane kernels replace it.
 */
#include "chat_compiled_rule.h"

#include <algorithm>
#include <cstring>

#include "chat_scans.h"
#include "common/utf8.h"

namespace quorvane::chat {
namespace {

using Strategy = ChatFilterEngine::Strategy;

bool is_ascii(std::string_view word) {
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// How common a byte is in chat text, higher for more common: the letters by
// their frequency in Spanish writing (per thousand letters), the space above
// all, digits and the rest low. Only the order matters.
constexpr std::array<std::uint16_t, 128> kCommonness = [] {
  std::array<std::uint16_t, 128> c{};
  for (unsigned b = 0; b < 128; ++b) c[b] = 5;
  for (unsigned b = '0'; b <= '9'; ++b) c[b] = 10;
  const char* letters = "eaosrnidlctumpbgvyqhfzjxkw";
  const std::uint16_t per_mille[] = {137, 125, 87, 80, 69, 67, 63, 59, 50, 47, 46, 39, 32,
                                     25,  14,  10, 9,  9,  9,  7,  7,  5,  4,  2,  1,  1};
  for (unsigned i = 0; letters[i] != '\0'; ++i)
    c[static_cast<unsigned char>(letters[i])] = per_mille[i];
  c[' '] = 200;
  return c;
}();

// The word's rarest byte after the first (the farthest of equally rare
// ones); 0 for a one-byte word.
std::uint32_t rarest_offset(const std::string& word) {
  std::uint32_t best = 0;
  for (std::uint32_t k = 1; k < word.size(); ++k) {
    const auto score = [&](std::uint32_t i) {
      // Bit 0x20 folds capitals the way the block scan folds message bytes.
      return kCommonness[static_cast<unsigned char>(word[i] | 0x20) & 0x7F];
    };
    // The best == 0 test takes the first candidate; <= moves ties to the later byte. For "hacks":
    // a scores 125, c 47, k 1 and s 80, so the offset is 3.
    if (best == 0 || score(k) <= score(best)) best = k;
  }
  return best;
}

void set_pair(CompiledRule& rule, unsigned bit) {
  rule.pair_ends[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void compile_byte_scan(CompiledRule& rule) {
  for (std::size_t i = 0; i < rule.words.size(); ++i) {
    const std::string& w = rule.words[i];
    ScanWord sw{0, 0, static_cast<std::uint32_t>(w.size()), static_cast<std::uint32_t>(i)};
    const std::size_t tail = std::min<std::size_t>(w.size(), 8);
    // Packs the last bytes with the final byte lowest; "dupe" gives 'd'<<24 | 'u'<<16 | 'p'<<8 |
    // 'e' with a 32-bit mask.
    for (std::size_t k = w.size() - tail; k < w.size(); ++k) {
      sw.tail = (sw.tail << 8) | static_cast<unsigned char>(w[k]);
    }
    // Eight bytes take the full mask here because a 64-bit shift would be undefined.
    sw.mask = tail == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * tail)) - 1;
    rule.scan_words.push_back(sw);
    rule.long_words |= w.size() > 8;
    const unsigned last = static_cast<unsigned char>(w.back());
    if (w.size() == 1) {
      // A one-byte word can follow any byte the scan reads, ASCII or kOther, so every pair ending
      // in it is marked.
      for (unsigned before = 0; before <= kOther; ++before) set_pair(rule, before << 8 | last);
    } else {
      set_pair(rule,
               static_cast<unsigned>(static_cast<unsigned char>(w[w.size() - 2])) << 8 | last);
    }
  }
}

bool compile_vector_plan(CompiledRule& rule) {
  // On rejection the byte scan already set up by the caller stays in use.
  if (rule.words.size() > kVectorWordsMax) return false;
  for (const std::string& w : rule.words) {
    if (w.size() > kVectorWordMax) return false;
  }
  for (std::size_t i = 0; i < rule.words.size(); ++i) {
    const std::string& w = rule.words[i];
    VectorWord& vw = rule.vector.words[i];
    vw.first_lanes.fill(static_cast<std::uint8_t>(w.front() | 0x20));
    vw.pair_offset = rarest_offset(w);
    vw.pair_lanes.fill(static_cast<std::uint8_t>(w[vw.pair_offset] | 0x20));
    vw.length = static_cast<std::uint32_t>(w.size());
    std::memcpy(vw.bytes.data(), w.data(), w.size());
    const std::size_t head = std::min<std::size_t>(w.size(), 8);
    vw.head = 0;
    std::memcpy(&vw.head, w.data(), head);  // the block scans run on little-endian CPUs
    vw.head_mask = head == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * head)) - 1;
    // The longest word sets how far each block reads past its last starting position.
    rule.vector.max_length = std::max(rule.vector.max_length, w.size());
  }
  rule.vector.count = rule.words.size();
  return true;
}

}  // namespace

std::size_t scan_c_string(const CompiledRule& rule, const char* message) noexcept {
  const auto text = common::utf8_arg(message);
  // A message that utf8_arg does not accept reports kNotUtf8 rather than a list position.
  return text ? rule.kernel(rule, *text) : kNotUtf8;
}

CompiledRule compile_rule(const std::vector<std::string>& blocked_words, Strategy strategy) {
  CompiledRule rule;
  const auto first_empty = std::find_if(blocked_words.begin(), blocked_words.end(),
                                        [](const std::string& w) { return w.empty(); });
  // An empty word matches every message, so no word after it could ever be reported first.
  rule.words.assign(blocked_words.begin(), first_empty);
  // The kernels return this count for no match; an empty list, or one that starts with an empty
  // word, gives 0.
  rule.searched = rule.words.size();
  rule.c_string_kernel = scan_c_string;

  rule.byte_scan = std::all_of(rule.words.begin(), rule.words.end(), [](const std::string& w) {
    return is_ascii(w) && w.size() <= kRingSize;
  });
  if (strategy == Strategy::LowercaseCopy || !rule.byte_scan) {
    // After this, byte_scan is true only when the words qualify and the strategy is not
    // LowercaseCopy.
    rule.byte_scan = rule.byte_scan && strategy != Strategy::LowercaseCopy;
    rule.kernel = scan_lowercase_copy;
    rule.kernel_name = "lowercase-copy";
    return rule;
  }
  // The block scans hand messages with U+212A or U+0130 to the byte scan, so
  // its tables are built whichever scan serves the rule.
  compile_byte_scan(rule);
  rule.kernel = scan_bytes;
  rule.kernel_name = "byte-scan";
  if (strategy == Strategy::ByteScan || !compile_vector_plan(rule)) return rule;
  rule.kernel = scan_vector16;
  rule.kernel_name = "vector16";
#if defined(__x86_64__)
  // Only Automatic moves up to AVX2; Vector16 keeps the 16-lane scan even on CPUs that have AVX2.
  if (strategy == Strategy::Automatic && cpu_has_avx2()) {
    rule.kernel = scan_vector32_avx2;
    rule.c_string_kernel = scan_c_string_vector32_avx2;
    rule.kernel_name = "vector32-avx2";
  }
#endif
  return rule;
}

}  // namespace quorvane::chat
