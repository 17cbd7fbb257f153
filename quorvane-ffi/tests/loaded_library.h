// The built library, loaded once with dlopen() and never unloaded, and its
// exports resolved by name with the type their declaration gives, as a host
// binds them.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <type_traits>

inline void* quorvane_library() {
  static void* const handle = dlopen(QUORVANE_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class Fn>
Fn* quorvane_export(const char* name) {
  void* handle = quorvane_library();
  if (handle == nullptr) {
    ADD_FAILURE() << "cannot load " << QUORVANE_FFI_PATH << ": " << dlerror();
    return nullptr;
  }
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) ADD_FAILURE() << "missing export " << name;
  return reinterpret_cast<Fn*>(symbol);
}

// QUORVANE_EXPORT(quorvane_free_string): the export, typed as declared.
#define QUORVANE_EXPORT(name) quorvane_export<std::remove_pointer_t<decltype(&name)>>(#name)
