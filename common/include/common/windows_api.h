// <windows.h> as every Windows part of this project includes it: without
// its min/max macros, which would break std::min and std::max, and without
// its rarely used parts (WIN32_LEAN_AND_MEAN), which keeps it quicker to
// compile. Include it only inside `#if defined(_WIN32)`.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
