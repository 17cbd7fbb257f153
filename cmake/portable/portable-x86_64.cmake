# Toolchain of the portable-x86_64 preset: see portable-common.cmake.
set(PORTABLE_ARCH x86_64)
set(PORTABLE_TRIPLE x86_64-linux-gnu)
set(CMAKE_C_COMPILER gcc-12)
set(CMAKE_CXX_COMPILER g++-12)
include(${CMAKE_CURRENT_LIST_DIR}/portable-common.cmake)
