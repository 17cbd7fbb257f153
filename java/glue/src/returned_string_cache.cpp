/*
 * Maps short texts returned by the libraries to Java strings, held by global references in a fixed
 * open-addressed table. string_for hashes the bytes and probes up to kProbes slots from the hash's
 * home slot. On a match it returns a fresh local reference; otherwise it makes the string and has
 * keep publish it into the first empty slot by compare-exchange. take_string runs this for
 * library-owned text and then releases the text. Slots are only ever filled, never cleared.
 */
#include "returned_string_cache.h"

#include <cstdlib>
#include <cstring>

#include "glue_args.h"

namespace vorn_glue {
namespace {

// A 64-bit hash of a short text, eight bytes at a time.
uint64_t hash_text(const char* text, size_t length) noexcept {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (length * 0xC2B2AE3D27D4EB4Full);
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // A tail shorter than eight bytes is copied into a zeroed word, so nothing past length is read;
  // for example, length 11 mixes one full word, then 3 bytes.
  if (i < length) {
    uint64_t word = 0;
    std::memcpy(&word, text + i, length - i);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  return h ^ (h >> 29);
}

}  // namespace

jstring ReturnedStringCache::string_for(JNIEnv* env, const char* text) noexcept {
  const size_t length = std::strlen(text);
  if (length > kMaxBytes) return new_java_string(env, text);
  const uint64_t hash = hash_text(text, length);
  // kSlots is a power of two, so the mask keeps the hash's low 10 bits as the home slot.
  const size_t home = static_cast<size_t>(hash) & (kSlots - 1);
  size_t first_free = kSlots;  // none
  for (size_t probe = 0; probe < kProbes; ++probe) {
    const size_t slot = (home + probe) & (kSlots - 1);
    const Entry* e = slots_[slot].load(std::memory_order_acquire);
    if (e == nullptr) {
      // Slots fill in probe order and are never emptied, so the text is in
      // none of the later ones either.
      first_free = slot;
      break;
    }
    // Hash and length are compared first, so memcmp runs only on likely matches.
    if (e->hash == hash && e->length == length && std::memcmp(e->bytes, text, length) == 0) {
      return static_cast<jstring>(env->functions->NewLocalRef(env, e->global));
    }
  }
  jstring made = new_java_string(env, text);
  // When all kProbes slots hold other texts, first_free is still kSlots and the string is returned
  // without being kept.
  if (made != nullptr && first_free != kSlots) keep(env, made, text, length, hash, first_free);
  return made;
}

void ReturnedStringCache::keep(JNIEnv* env, jstring made, const char* text, size_t length,
                               uint64_t hash, size_t first_free) noexcept {
  auto* entry = static_cast<Entry*>(std::malloc(sizeof(Entry)));
  if (entry == nullptr) return;
  entry->global = env->functions->NewGlobalRef(env, made);
  if (entry->global == nullptr) {  // no memory for the reference: just not kept
    std::free(entry);
    return;
  }
  entry->hash = hash;
  entry->length = length;
  std::memcpy(entry->bytes, text, length);
  const size_t home = static_cast<size_t>(hash) & (kSlots - 1);
  // The window is the kProbes slots from home, wrapping through the mask; for example, with home
  // 1022 it visits 1022, 1023, 0 and 1, since (1 - 1022) & 1023 is 3.
  for (size_t slot = first_free; ((slot - home) & (kSlots - 1)) < kProbes;
       slot = (slot + 1) & (kSlots - 1)) {
    const Entry* expected = nullptr;
    // Release on success publishes the entry's fields before its pointer, pairing with
    // string_for's acquire load.
    if (slots_[slot].compare_exchange_strong(expected, entry, std::memory_order_release,
                                             std::memory_order_acquire)) {
      return;
    }
    // Another thread filled the slot first, maybe with this same text: then
    // one copy is enough.
    if (expected->hash == hash && expected->length == length &&
        std::memcmp(expected->bytes, text, length) == 0) {
      break;
    }
  }
  // The entry was never published, so no reader can hold it.
  env->functions->DeleteGlobalRef(env, entry->global);
  std::free(entry);
}

size_t ReturnedStringCache::size() const noexcept {
  size_t n = 0;
  for (const auto& slot : slots_) n += slot.load(std::memory_order_acquire) != nullptr ? 1 : 0;
  return n;
}

jstring take_string(JNIEnv* env, char* text, void (*release)(char*) noexcept,
                    ReturnedStringCache& cache) noexcept {
  if (text == nullptr) return nullptr;
  jstring result = cache.string_for(env, text);
  // Releasing comes after string_for, which has already copied the bytes into the Java string and
  // into any kept entry.
  release(text);
  return result;
}

}  // namespace vorn_glue
