// Loading a built library as a host does: dlopen() on Linux and macOS,
// LoadLibraryW() on Windows (the UTF-8 path turned into UTF-16, so that a
// path outside the ANSI code page loads too).
#pragma once

#if defined(_WIN32)
#include "common/windows_api.h"
#else
#include <dlfcn.h>
#endif

#include <string>

namespace test_support {

#if defined(_WIN32)
inline std::wstring wide_path(const char* utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}
#endif

// The handle of the library at path (loaded now, with every symbol bound),
// or nullptr.
inline void* open_library(const char* path) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryW(wide_path(path).c_str()));
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

// Whether the library at path is loaded into this process already.
inline bool library_loaded(const char* path) {
#if defined(_WIN32)
  return GetModuleHandleW(wide_path(path).c_str()) != nullptr;
#else
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

// The symbol called name, or nullptr.
inline void* library_symbol(void* handle, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

// Why the last load or look-up failed.
inline std::string library_error() {
#if defined(_WIN32)
  return "Windows error " + std::to_string(GetLastError());
#else
  const char* error = dlerror();
  return error != nullptr ? error : "";
#endif
}

}  // namespace test_support
