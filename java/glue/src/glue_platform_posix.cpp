// Linux and macOS: dlopen with RTLD_LOCAL, never RTLD_GLOBAL, so the
// libraries' exports and their SQLite stay out of the process's global
// symbol scope; RTLD_NODELETE (besides the libraries' own -z nodelete) so
// that no dlclose can unmap them.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "glue_platform.h"

namespace vorn_glue {

void* open_library(const char* path, char* error, size_t error_size) noexcept {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr && error_size > 0) {
    const char* reason = dlerror();
    std::snprintf(error, error_size, "%s", reason != nullptr ? reason : "dlopen failed");
  }
  return handle;
}

void* find_symbol(void* library, const char* name) noexcept { return dlsym(library, name); }

bool file_of_address(const void* address, char* out, size_t out_size) noexcept {
  Dl_info info;
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
  return std::snprintf(out, out_size, "%s", info.dli_fname) < static_cast<int>(out_size);
}

}  // namespace vorn_glue
