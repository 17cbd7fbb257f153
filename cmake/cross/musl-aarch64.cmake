# Toolchain of the musl-aarch64 preset: see zig-common.cmake. Tests run under
# qemu-user on the arm64 musl loader of build-sysroot/musl-aarch64
# (scripts/make-musl-root.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZIG_TARGET aarch64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig-common.cmake)

get_filename_component(_musl_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(NOT MUSL_ROOT)
  set(MUSL_ROOT "${_musl_source_dir}/build-sysroot/musl-aarch64")
endif()
if(NOT EXISTS "${MUSL_ROOT}/.root-ready")
  message(FATAL_ERROR "No musl root at ${MUSL_ROOT}: run scripts/make-musl-root.sh aarch64")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-aarch64;-L;${MUSL_ROOT}")
# qemu-user cannot run GoogleTest's clone()-based death tests: the test
# preset sets GTEST_DEATH_TEST_USE_FORK, so they fork instead.
