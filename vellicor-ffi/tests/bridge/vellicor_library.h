// The built libvellicor_ffi, loaded once per test process as a host loads it.
#pragma once

#include <test_support/loaded_library.h>

template <class Fn>
Fn library_function(const char* name) {
  return reinterpret_cast<Fn>(test_support::library_export<void()>(VELLICOR_FFI_PATH, name));
}
