# Toolchain of the musl-aarch64 preset: see zig-common.cmake. Tests run under
# qemu-user on the arm64 musl loader of build-sysroot/musl-aarch64
# (scripts/make-musl-root.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZIG_TARGET aarch64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig-common.cmake)
