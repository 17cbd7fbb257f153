// The built libquorvane_ffi, loaded once with dlopen() as a host loads it.
#pragma once

#include <test_support/loaded_library.h>

// QUORVANE_EXPORT(quorvane_free_string): the export, typed as declared.
#define QUORVANE_EXPORT(name) LIBRARY_EXPORT(QUORVANE_FFI_PATH, name)
