// The release function for strings this library hands out.
#include "quorvane_ffi.h"

#include "common/owned_string.h"

extern "C" void quorvane_free_string(char* text) noexcept { common::free_owned_c_string(text); }
