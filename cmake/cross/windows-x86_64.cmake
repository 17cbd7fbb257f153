# Toolchain of the windows-x86_64 preset: DLLs for 64-bit Windows, built
# with zig against mingw-w64's C runtime (the system's UCRT) with libc++,
# libunwind linked in statically; see
# zig-common.cmake. Test programs run under Debian's wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZIG_TARGET x86_64-windows-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/zig-common.cmake)
set(CMAKE_RC_COMPILER "" CACHE FILEPATH "")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/run-in-wine.sh")
# Listing a test program's tests starts wine, which can take longer than
# GoogleTest discovery's default 5 s: every test program is given 60 s.
