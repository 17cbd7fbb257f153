// The release function for strings this library hands out.
#include "vellicor_ffi.h"

#include "common/owned_string.h"

extern "C" void vellicor_free_string(char* s) noexcept { common::free_owned_c_string(s); }
