// Windows: a DLL's exports are never global, so LoadLibraryExW of the full
// path is the local load; the module is pinned so that no FreeLibrary can
// unload it. Paths arrive as UTF-8.
#include <windows.h>

#include <cstdio>

#include "glue_platform.h"

namespace vorn_glue {
namespace {

bool widen(const char* utf8, wchar_t* out, int out_units) noexcept {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, out_units) > 0;
}

}  // namespace

void* open_library(const char* path, char* error, size_t error_size) noexcept {
  wchar_t wide[32768];
  if (!widen(path, wide, 32768)) {
    std::snprintf(error, error_size, "path is not valid UTF-8");
    return nullptr;
  }
  HMODULE module = LoadLibraryExW(wide, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    std::snprintf(error, error_size, "LoadLibraryExW failed with error %lu", GetLastError());
    return nullptr;
  }
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, wide, &pinned);
  return module;
}

void* find_symbol(void* library, const char* name) noexcept {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool file_of_address(const void* address, char* out, size_t out_size) noexcept {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return false;
  }
  wchar_t wide[32768];
  const DWORD n = GetModuleFileNameW(module, wide, 32768);
  if (n == 0 || n >= 32768) return false;
  return WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, static_cast<int>(out_size), nullptr,
                             nullptr) > 0;
}

}  // namespace vorn_glue
