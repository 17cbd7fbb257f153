// What differs between operating systems: opening a library locally, finding
// a symbol in it, and naming the file an address was loaded from. One small
// file per platform implements it (glue_platform_posix.cpp, _windows.cpp).
#ifndef VORN_GLUE_PLATFORM_H_
#define VORN_GLUE_PLATFORM_H_

#include <cstddef>

namespace vorn_glue {

// Opens the library at path (bytes as the file system takes them: the
// JVM's file-name encoding on POSIX systems, UTF-8 on Windows) so that its
// symbols stay private to whoever asks by handle (never global), and so that
// it is never unloaded. NULL on failure, with a reason in error.
void* open_library(const char* path, char* error, size_t error_size) noexcept;

// The address of the exported symbol, or NULL.
void* find_symbol(void* library, const char* name) noexcept;

// Writes the path of the file holding address into out (NUL-terminated,
// same encoding as open_library's path); false when it cannot be told.
bool file_of_address(const void* address, char* out, size_t out_size) noexcept;

}  // namespace vorn_glue

#endif  // VORN_GLUE_PLATFORM_H_
