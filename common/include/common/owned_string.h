// Owned result strings: a NUL-terminated copy allocated with malloc, released
// by the library's own free-string export with free(). Every call returns a
// fresh allocation.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/allocation_failure.h"

namespace common {

// Ends the process when memory is exhausted: nothing may unwind into the host.
inline char* to_owned_c_string(std::string_view text) noexcept {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) allocation_failed();
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

inline void free_owned_c_string(char* text) noexcept { std::free(text); }

}  // namespace common
