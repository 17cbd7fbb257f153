// A built library loaded into the test process once, as a host loads it
// (test_support/dynamic_library.h), never unloaded, and its exports resolved by name with the type
// their declaration gives.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "test_support/dynamic_library.h"

namespace test_support {

// The handle of the library at path, loaded on first use; nullptr (and a test
// failure) when it cannot be loaded.
inline void* loaded_library(const char* path) {
  static std::mutex* const lock = new std::mutex;
  static auto* const handles = new std::map<std::string, void*>;
  std::lock_guard<std::mutex> hold(*lock);
  auto [it, fresh] = handles->try_emplace(path, nullptr);
  if (fresh) it->second = open_library(path);
  if (it->second == nullptr) ADD_FAILURE() << "cannot load " << path << ": " << library_error();
  return it->second;
}

// The export called name of the library at path, or nullptr (and a test
// failure) when it is missing.
template <class Fn>
Fn* library_export(const char* path, const char* name) {
  void* const handle = loaded_library(path);
  if (handle == nullptr) return nullptr;
  void* const symbol = library_symbol(handle, name);
  if (symbol == nullptr) ADD_FAILURE() << "missing export " << name;
  return reinterpret_cast<Fn*>(symbol);
}

}  // namespace test_support

// LIBRARY_EXPORT(path, vellicor_free_string): the export, typed as declared.
#define LIBRARY_EXPORT(path, name) \
  ::test_support::library_export<std::remove_pointer_t<decltype(&name)>>(path, #name)
