// Random bytes from the operating system, without blocking and without
// opening a file: getrandom on Linux (glibc and musl), getentropy on macOS,
// the system's preferred generator (BCryptGenRandom) on Windows.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#include "common/windows_api.h"
// After windows.h, which defines the types it uses.
#include <bcrypt.h>
#elif defined(__APPLE__)
#include <sys/random.h>
#else
#include <sys/random.h>
#include <sys/types.h>
#endif

namespace common {

// Fills size bytes (at most 256) at out; false when the system has no
// entropy to give yet (very early boot on Linux) or refuses.
inline bool system_random_bytes(void* out, std::size_t size) noexcept {
#if defined(_WIN32)
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
#elif defined(__APPLE__)
  return getentropy(out, size) == 0;
#else
  return getrandom(out, size, GRND_NONBLOCK) == static_cast<ssize_t>(size);
#endif
}

}  // namespace common
