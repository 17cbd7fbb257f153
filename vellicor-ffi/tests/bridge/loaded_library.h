// The built library, loaded once per test process as a host loads it.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

inline void* loaded_library() {
  static void* const handle = dlopen(VELLICOR_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class Fn>
Fn library_function(const char* name) {
  void* const handle = loaded_library();
  EXPECT_NE(handle, nullptr) << dlerror();
  if (handle == nullptr) return nullptr;
  void* const symbol = dlsym(handle, name);
  EXPECT_NE(symbol, nullptr) << name;
  return reinterpret_cast<Fn>(symbol);
}
