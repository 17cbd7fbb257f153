# Toolchain of the portable-aarch64 preset: Debian's cross g++ 12, see
# portable-common.cmake.
set(PORTABLE_ARCH aarch64)
set(PORTABLE_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc-12)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++-12)
include(${CMAKE_CURRENT_LIST_DIR}/portable-common.cmake)
