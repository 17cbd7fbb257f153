# Toolchain of the musl-x86_64 preset (Alpine and other musl systems): see
# zig-common.cmake. Tests run on Debian's musl loader (package musl).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZIG_TARGET x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig-common.cmake)
